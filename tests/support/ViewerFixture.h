#pragma once
// The file viewer control shown on the screen over trace.log in a folder of
// its own: what the control's tests start from. A test class derives from it
// beside QObject and calls ShowViewer from init and DropViewer from cleanup.

#include "TextTestFiles.h"

#include <Orbalog/TTextFileViewer.h>

#include <QTemporaryDir>
#include <QTest>

#include <memory>

class ViewerFixture
{
protected:
    void ShowViewer()
    {
        FDir = std::make_unique<QTemporaryDir>();
        FPath = FDir->filePath(QStringLiteral("trace.log"));
        FViewer = std::make_unique<Orbalog::TTextFileViewer>();
        FViewer->resize(420, 240);
        FViewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(FViewer.get()));
    }
    void DropViewer()
    {
        FViewer.reset();
        FDir.reset();
    }
    // Writes Bytes as the file and opens it.
    Orbalog::TTextFileViewer &OpenFile(const QByteArray &Bytes)
    {
        WriteFile(FPath, Bytes);
        FViewer->SetFileName(FPath);
        FViewer->SetIsOpen(true);
        return *FViewer;
    }

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<Orbalog::TTextFileViewer> FViewer;
    QString FPath;
};
