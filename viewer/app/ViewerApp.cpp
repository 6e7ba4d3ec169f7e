/*
 * Parses the command line with QCommandLineParser. A parse error goes to stderr, and a request for
 * help or the version goes to stdout; each of these returns an empty vector, which main takes as
 * the cue to quit without running the event loop. Otherwise there is one shown TFileViewer for
 * each file argument, opened by its absolute, cleaned path.
 */
#include "ViewerApp.h"

#include <Orbalog/TKXVViewer.h>

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace Orbalog {

std::vector<std::unique_ptr<TFileViewer>> StartViewer(const QStringList &Arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reads trace, error and other text files."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("The files to open, each in a window of its own."),
                                 QStringLiteral("[FILE...]"));
    if (!parser.parse(Arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return {};
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return {};
    }
    if (parser.isSet(version)) {
        std::printf("orbalog-viewer 1.01\n");
        return {};
    }
    std::vector<std::unique_ptr<TFileViewer>> viewers;
    const QStringList files = parser.positionalArguments();
    // With i == 0 the loop always runs once, so no file still gives one empty window; each viewer
    // is shown before its file is opened.
    for (qsizetype i = 0; i == 0 || i < files.size(); ++i) {
        auto viewer = std::make_unique<TFileViewer>();
        viewer->Show();
        if (i < files.size())
            viewer->Open(QDir::cleanPath(QFileInfo(files[i]).absoluteFilePath()));
        viewers.push_back(std::move(viewer));
    }
    return viewers;
}

} // namespace Orbalog
