#pragma once
// The two read-only views over the same lines, the watch tracer's memo and
// the file viewer, for tests that run each case on both: made, shown, and
// past the memo's first refresh.

#include <TextTestFiles.h>

#include <Orbalog/TTextFileViewer.h>
#include <Orbalog/TTraceMemo.h>

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QMetaType>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string_view>

enum class TKind { Memo, Viewer };
Q_DECLARE_METATYPE(TKind)

class TBothViews
{
public:
    void SetUp() { FDir = std::make_unique<QTemporaryDir>(); }
    void TearDown()
    {
        Memo.reset();
        Viewer.reset();
        FDir.reset();
    }

    // The memo holds Lines; the viewer shows a file of them joined with CR LF.
    Orbalog::TTextView &Make(TKind Kind, const QList<QByteArray> &Lines, QSize Size, const QFont *Font = nullptr,
                             bool Focus = false)
    {
        Orbalog::TTextView *view = nullptr;
        if (Kind == TKind::Memo) {
            Memo = std::make_unique<Orbalog::TTraceMemo>();
            if (Font)
                Memo->setFont(*Font);
            for (const QByteArray &line : Lines)
                Memo->Lines().Add(std::string_view(line.constData(), std::size_t(line.size())));
            view = Memo.get();
        } else {
            Viewer = std::make_unique<Orbalog::TTextFileViewer>();
            if (Font)
                Viewer->SetFixedFont(*Font);
            const QString path = FDir->filePath(QStringLiteral("lines.log"));
            WriteFile(path, Lines.join("\r\n"));
            Viewer->SetFileName(path);
            Viewer->SetIsOpen(true);
            Viewer->CountLines();
            view = Viewer.get();
        }
        view->resize(Size);
        view->show();
        if (!QTest::qWaitForWindowExposed(view))
            qWarning("the view was not exposed");
        if (Focus)
            view->setFocus();
        QTest::qWait(40); // the memo's refresh
        return *view;
    }

    std::unique_ptr<Orbalog::TTraceMemo> Memo;
    std::unique_ptr<Orbalog::TTextFileViewer> Viewer;

private:
    std::unique_ptr<QTemporaryDir> FDir;
};
