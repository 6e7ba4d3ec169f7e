// Measures the viewer's search on real text nobody here wrote: the Debian
// changelogs of this machine, concatenated (zcat /usr/share/doc/*/changelog*.gz).
// For a table of needles, ASCII and not, with match case, any case and whole
// word, it prints the viewer's count of matching lines beside rg -F -c with
// the same options, and the time ratio, in the same run on one core.
//
//   orbalog-search-bench [folder for the corpus]

#include "../PinToOneCore.h"
#include "BenchTools.h"

#include <Orbalog/private/TLineFilter.h>
#include <Orbalog/private/TTextDocument.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace Orbalog;

namespace {

// One row of the needle table: UTF-8 text and two options, which the viewer's filter gets directly
// and rg gets as -i when MatchCase is false and -w when WholeWord is true.
struct TNeedle
{
    const char *Text;
    bool MatchCase;
    bool WholeWord;
};

// Returns false as soon as any byte is 0x80 or above, as every byte of a non-ASCII UTF-8 character
// such as "é" is, so such needles get the looser 1.5 target.
bool IsAscii(const char *Text)
{
    for (const char *c = Text; *c; ++c)
        if (static_cast<unsigned char>(*c) >= 0x80)
            return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Called before the application object exists and before any process is started.
    PinToOneCore();
    QCoreApplication application(argc, argv);
    // QTemporaryDir fills in the XXXXXX with a unique name and removes the folder when dir goes
    // out of scope.
    QTemporaryDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/search-bench-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/search-bench-XXXXXX"));
    if (!dir.isValid())
        return 1;
    const QString corpus = dir.filePath(QStringLiteral("changelogs.txt"));
    {
        // The shell expands the glob; waitForFinished(-1) waits without a time limit, so the
        // corpus is complete before the document opens it.
        QProcess shell;
        shell.setStandardOutputFile(corpus);
        shell.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"), QStringLiteral("zcat /usr/share/doc/*/changelog*.gz 2>/dev/null")});
        shell.waitForFinished(-1);
    }
    // Only a note: the loop still runs and prints rows.
    if (!Bench::Have(QStringLiteral("rg")))
        std::printf("rg is not installed: no peer to compare with\n");
    TTextDocument document;
    document.Open(corpus);
    // Opened and counted once; every needle below filters this same document.
    document.CountLines();
    std::printf("corpus: %lld bytes, %lld lines\n\n", qlonglong(document.Size()), qlonglong(document.Lines()));
    const TNeedle needles[] = {
        {"the", true, false},      {"the", true, true},       {"a", false, true},  {"Debian", true, false},
        {"fix", false, false},     {"security", false, true}, {"k", false, true},  {"s", false, true},
        {"Ö", false, false},       {"ö", true, false},        {"é", false, false}, {"é", true, false},
        {"Köthe", false, false},   {"über", false, true},     {"ß", false, false}, {"ü", false, false},
        {"François", false, true}, {"Jörg", false, false},    {"Σ", false, false}, {"ł", false, false},
        {"—", true, false},        {"“", true, false},        {"ç", false, true},  {"Ñ", false, false},
    };
    std::printf("%-12s %-5s %-5s %10s %10s %9s %9s %6s %s\n", "needle", "case", "word", "ours", "rg -F", "ours s",
                "rg s", "ratio", "");
    for (const TNeedle &needle : needles) {
        // The last field false keeps the pattern a literal, to match rg -F.
        const TFilterOptions options{QString::fromUtf8(needle.Text), needle.MatchCase, needle.WholeWord, false};
        long long ours = 0;
        const double seconds = Bench::Best(3, [&] { ours = Bench::FilterCount(document, options); });
        QStringList arguments{QStringLiteral("-F"), QStringLiteral("-c")};
        if (!needle.MatchCase)
            arguments << QStringLiteral("-i");
        if (needle.WholeWord)
            arguments << QStringLiteral("-w");
        // The "--" stops rg from reading a needle that starts with '-' as an option.
        arguments << QStringLiteral("--") << options.Pattern << corpus;
        const Bench::TToolRun rg = Bench::Tool(QStringLiteral("rg"), arguments);
        // A ratio below 1 means the viewer was faster; when rg.Seconds is not positive the ratio
        // is 0.
        const double ratio = rg.Seconds > 0 ? seconds / rg.Seconds : 0;
        const double target = IsAscii(needle.Text) ? 1.0 : 1.5;
        // The flags are independent: for example 0.30 s against 0.20 s gives 1.50, over target for
        // ASCII but met for other needles; a negative rg.Seconds prints no target flag.
        std::printf("%-12s %-5s %-5s %10lld %10lld %9.3f %9.3f %6.2f %s%s\n",
                    qPrintable(QStringLiteral("\"%1\"").arg(options.Pattern)), needle.MatchCase ? "match" : "any",
                    needle.WholeWord ? "word" : "", ours, rg.Count, seconds, rg.Seconds, ratio,
                    ours == rg.Count ? "" : "COUNT DIFFERS ",
                    rg.Seconds < 0    ? ""
                    : ratio <= target ? ""
                                      : "SLOWER THAN TARGET");
    }
    // Closed before the corpus file is removed.
    document.Close();
    QFile::remove(corpus);
    return 0;
}
