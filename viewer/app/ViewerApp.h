#pragma once
// The viewer application's start: reads the command line (orbalog-viewer
// [FILE...]), shows a viewer window for each FILE given, with the file in it
// (one empty window when none is given).

#include <Orbalog/TFileViewer.h>

#include <QStringList>

#include <memory>
#include <vector>

namespace Orbalog {

// Arguments as QCoreApplication::arguments() gives them (program first).
// None when the command line asked only for help or the version, which are
// printed; the viewers otherwise, shown, whether or not their file could be
// opened.
std::vector<std::unique_ptr<TFileViewer>> StartViewer(const QStringList &Arguments);

} // namespace Orbalog
