// The options dialog: its design, the rules of the dependent controls, the
// date check, and its run from the tracing window's Options command.

#include "AnsweringRunner.h"
#include "TracingFixture.h"

#include <Orbalog/TQELTraceOptions.h>
#include <Orbalog/TViewTracing.h>
#include <Orbalog/TWatchTracing.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Orbalog;

namespace {

QColor Background(QWidget *Control)
{
    // The edit's colour is taken from the palette's Base role, the colour that State compares
    // against Silver and the dialog's window colour.
    return Control->palette().color(QPalette::Base);
}

const QColor Silver(192, 192, 192);

// A control's state in one word each: enabled or disabled, ticked or not
// (check boxes), and its colour (edits): "on window", "off silver ticked".
QString State(QWidget *Control)
{
    // Check boxes come out as "on" or "off", plus " ticked" when checked. Other controls get a
    // colour word: a disabled edit painted Silver gives "off silver", and an unknown colour gives
    // its hex name.
    QString s = Control->isEnabled() ? QStringLiteral("on") : QStringLiteral("off");
    if (auto *box = qobject_cast<QCheckBox *>(Control))
        return s + (box->isChecked() ? QStringLiteral(" ticked") : QString());
    const QColor colour = Background(Control);
    return s
           + (colour == Silver                             ? QStringLiteral(" silver")
              : colour == TQELTraceOptions::WindowColour() ? QStringLiteral(" window")
                                                           : u' ' + colour.name());
}

QString IniText(TracingFixture &Fx)
{
    // The settings file as the fixture reads it, decoded as UTF-8 for substring checks.
    return QString::fromUtf8(Fx.read(QStringLiteral("config/ORBALOG.INI")));
}

} // namespace

class TQELTraceOptionsTest : public QObject
{
    Q_OBJECT

    TracingFixture fx;
    // A fresh tracing window for each test; it owns the runner installed in init.
    std::unique_ptr<TViewTracing> FWindow;
    // Points to the runner whose ownership moved into FWindow. It stays valid until FWindow is
    // reset in cleanup.
    TAnsweringRunner *FRunner = nullptr;

    TWatchTracing &Watch() { return *FWindow->KXWatchTracing; }
    // Runs the Options command; Answer drives the dialog while it is shown.
    void RunOptions(const std::function<void(TQELTraceOptions &)> &Answer)
    {
        // Queues one answer that checks the dialog is a TQELTraceOptions and the one the global
        // QELTraceOptions points at, then hands it to Answer.
        FRunner->Answers.push_back([Answer](QDialog &Dialog) {
            auto *options = qobject_cast<TQELTraceOptions *>(&Dialog);
            QVERIFY(options);
            QCOMPARE(options, QELTraceOptions);
            Answer(*options);
        });
        // The trigger runs the dialog's modal loop through the runner and returns only once the
        // dialog has closed.
        FWindow->KXOption->trigger();
        // After the close the global is cleared again. An answer still queued would mean the
        // command showed no dialog.
        QCOMPARE(QELTraceOptions, nullptr);
        QVERIFY(FRunner->Answers.empty());
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setApplicationDisplayName(QStringLiteral("Demo")); }
    void init()
    {
        fx.setUp();
        // A new window for each test, with an answering runner installed, so no dialog or message
        // box waits for a user.
        FWindow = std::make_unique<TViewTracing>();
        auto runner = std::make_unique<TAnsweringRunner>();
        FRunner = runner.get();
        FWindow->SetDialogRunner(std::move(runner));
    }
    void cleanup()
    {
        // Every dialog shown had an answer queued for it, and every answer closed its dialog
        // itself.
        QCOMPARE(FRunner->Unexpected, 0);
        QCOMPARE(FRunner->LeftOpen, 0);
        FWindow.reset();
        fx.tearDown();
    }

    void design();
    void controls_data();
    void controls();
    void focusAndTabOrder();
    void clickRules_data();
    void clickRules();
    void initialStates_data();
    void initialStates();
    void everyCloseApplies_data();
    void everyCloseApplies();
    void captionNamesTheApplication();
    void centredOnTheScreenNotTheOwner();
    void dateCheck_data();
    void dateCheck();
    void refusedDateInARealMessageBox();
    void refusedDateStopsSaveOption();
    void dateIgnoredWhileNotDisabling();
    void levelsRefreshStatusBar();
    void fallBackLineHoldsWhatTheTracerKeeps();
    void screenshots();
};

void TQELTraceOptionsTest::design()
{
    TQELTraceOptions d;
    QCOMPARE(d.objectName(), QStringLiteral("QELTraceOptions"));
    QCOMPARE(d.windowTitle(), QStringLiteral("Orbalog Options"));
    QCOMPARE(d.size(), QSize(330, 133));
    // Minimum and maximum size are equal, so the dialog cannot be resized.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    QVERIFY(!d.windowIcon().isNull());
    d.show(); // in the centre of the screen
    // Shown on its own, the dialog is centred on the screen, within 8 pixels Manhattan distance of
    // the centre of the available area.
    QVERIFY((d.geometry().center() - d.screen()->availableGeometry().center()).manhattanLength()
            <= 8); // give or take the frame
    d.hide();
    QVERIFY(d.font().bold());
    // MS Sans Serif at 11 pixels, or a stand-in small enough for the design.
    QVERIFY(d.font().pixelSize() <= 11 && d.font().pixelSize() >= 8);
    QCOMPARE(d.palette().color(QPalette::WindowText), QColor(Qt::black));
    // The tab captions are not bold, though the dialog's own font is.
    QVERIFY(!d.OtionsTabs->tabBar()->font().bold());

    QCOMPARE(d.OtionsTabs->geometry(), QRect(0, 0, 331, 99));
    QCOMPARE(d.OtionsTabs->count(), 4);
    QStringList tabs;
    for (int i = 0; i < d.OtionsTabs->count(); ++i)
        tabs << d.OtionsTabs->tabText(i);
    QCOMPARE(tabs, QStringList({"General", "File Size", "Fall Back", "Advanced"}));
    QCOMPARE(d.OtionsTabs->currentIndex(), 0);

    QCOMPARE(d.OKBtn->geometry(), QRect(166, 103, 77, 27));
    QCOMPARE(d.CancelBtn->geometry(), QRect(250, 103, 77, 27));
    QCOMPARE(d.OKBtn->text(), QStringLiteral("OK"));
    QCOMPARE(d.CancelBtn->text(), QStringLiteral("Cancel"));
    QVERIFY(d.OKBtn->isDefault());
    QVERIFY(!d.OKBtn->icon().isNull() && !d.CancelBtn->icon().isNull());
}

void TQELTraceOptionsTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("page");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption"); // labels and check boxes
    // For spin boxes the text limit is the digit count of the maximum: 255 gives 3, 65535 gives 5
    // and 2147483647 gives 10.
    QTest::addColumn<QList<int>>("limits"); // spin edits: minimum, maximum, characters, value
    QTest::addColumn<QString>("state");
    const QList<int> none;
    QTest::newRow("Label1") << "Label1" << 0 << QRect(10, 16, 65, 13) << "Trace level" << none << "";
    QTest::newRow("TraceLevel") << "TraceLevel" << 0 << QRect(82, 13, 48, 22) << "" << QList<int>{0, 255, 3, 0}
                                << "on window";
    QTest::newRow("Label4") << "Label4" << 0 << QRect(161, 17, 73, 13) << "Watch Level" << none << "";
    QTest::newRow("WatchLevel") << "WatchLevel" << 0 << QRect(241, 14, 48, 22) << "" << QList<int>{0, 255, 3, 0}
                                << "on window";
    QTest::newRow("ShowStartup") << "ShowStartup" << 0 << QRect(10, 42, 242, 17) << "Show Orbalog on trace start"
                                 << none << "on";
    QTest::newRow("AutoReset") << "AutoReset" << 1 << QRect(10, 16, 117, 17) << "Reset File If over " << none << "on";
    QTest::newRow("MaxSizeTrace") << "MaxSizeTrace" << 1 << QRect(138, 15, 97, 22) << ""
                                  << QList<int>{1, 2147483647, 10, 1} << "off silver";
    QTest::newRow("Label3") << "Label3" << 1 << QRect(241, 17, 31, 13) << "bytes" << none << "";
    QTest::newRow("SaveOnError") << "SaveOnError" << 1 << QRect(25, 42, 169, 17) << "Save file if error detected"
                                 << none << "off";
    QTest::newRow("AutoFallBack") << "AutoFallBack" << 2 << QRect(10, 17, 122, 17) << "Fall back to level" << none
                                  << "on";
    QTest::newRow("FallBackLevel") << "FallBackLevel" << 2 << QRect(135, 15, 48, 22) << "" << QList<int>{0, 255, 3, 0}
                                   << "off silver";
    QTest::newRow("Label5") << "Label5" << 2 << QRect(187, 17, 27, 13) << "after" << none << "";
    // Limited to what the tracer's 16-bit FallBackAfterLine holds.
    QTest::newRow("FallBackLine") << "FallBackLine" << 2 << QRect(220, 15, 66, 22) << "" << QList<int>{1, 65535, 5, 10}
                                  << "off silver";
    QTest::newRow("Label2") << "Label2" << 2 << QRect(290, 17, 27, 13) << "lines" << none << "";
    QTest::newRow("AutoRestart") << "AutoRestart" << 2 << QRect(25, 43, 203, 17) << "Restart tracing on error at level"
                                 << none << "off";
    QTest::newRow("RestartLevel") << "RestartLevel" << 2 << QRect(238, 41, 48, 22) << "" << QList<int>{0, 255, 3, 1}
                                  << "off silver";
    QTest::newRow("DisableTracing") << "DisableTracing" << 3 << QRect(10, 16, 155, 17) << "Disable Orbalog on" << none
                                    << "on";
    QTest::newRow("DisableDate") << "DisableDate" << 3 << QRect(167, 15, 147, 21) << "" << none << "off silver";
    QTest::newRow("CommitAlways") << "CommitAlways" << 3 << QRect(10, 42, 156, 17) << "Always commit" << none << "on";
}

void TQELTraceOptionsTest::controls()
{
    QFETCH(QString, name);
    QFETCH(int, page);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QList<int>, limits);
    QFETCH(QString, state);
    TQELTraceOptions d;
    // Controls are found by objectName, so the row names must match the names in the dialog.
    QWidget *control = d.findChild<QWidget *>(name);
    QVERIFY(control);
    // Each control must sit directly on its tab's page, not on some other container.
    QCOMPARE(control->parentWidget(), d.OtionsTabs->widget(page));
    QCOMPARE(control->geometry(), geometry);
    if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), caption);
    if (auto *box = qobject_cast<QCheckBox *>(control)) {
        QCOMPARE(box->text(), caption);
        QVERIFY(!box->isChecked());
    }
    if (!caption.isEmpty()) // whatever font stands in, the caption is not clipped
        QVERIFY2(control->sizeHint().width() <= control->width(), qPrintable(QFontInfo(control->font()).family()));
    if (auto *spin = qobject_cast<QSpinBox *>(control)) {
        // The text limit is read from the spin box's inner QLineEdit, which holds what is typed.
        QCOMPARE(
            QList<int>({spin->minimum(), spin->maximum(), spin->findChild<QLineEdit *>()->maxLength(), spin->value()}),
            limits);
    }
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        QCOMPARE(edit->text(), QString());
    if (!state.isEmpty())
        QCOMPARE(State(control), state);
}

void TQELTraceOptionsTest::focusAndTabOrder()
{
    TQELTraceOptions d;
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // When the dialog opens, the focus is on the tab widget.
    QVERIFY(d.OtionsTabs->hasFocus());
    // From the buttons to the notebook, then through the page in reading order.
    d.OKBtn->setFocus();
    QStringList order;
    // Records the focus for five steps, starting at OK, pressing Tab after each.
    for (int i = 0; i < 5; ++i) {
        QWidget *focused = QApplication::focusWidget();
        // Walks up from Qt's inner children, such as a spin box's line edit, which have no name or
        // a qt_ prefix, to the named control.
        while (focused && (focused->objectName().isEmpty() || focused->objectName().startsWith(u"qt_")))
            focused = focused->parentWidget();
        order << (focused ? focused->objectName() : QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order, QStringList({"OKBtn", "CancelBtn", "OtionsTabs", "TraceLevel", "WatchLevel"}));
}

void TQELTraceOptionsTest::clickRules_data()
{
    // A leading "-" means untick.
    QTest::addColumn<QStringList>("ticks"); // boxes ticked (or "-Name" unticked) in turn, from code
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("states");
    const QStringList fileSize = {"MaxSizeTrace", "SaveOnError"};
    const QStringList fallBack = {"FallBackLine", "FallBackLevel", "AutoRestart", "RestartLevel"};
    QTest::newRow("reset on") << QStringList{"AutoReset"} << fileSize << QStringList{"on window", "on"};
    // Unticking AutoReset also unticks SaveOnError, which was ticked while it could be.
    QTest::newRow("reset off unticks save")
        << QStringList{"AutoReset", "SaveOnError", "-AutoReset"} << fileSize << QStringList{"off silver", "off"};
    // AutoFallBack enables RestartLevel, but its colour follows AutoRestart, so it stays silver
    // until that is ticked.
    QTest::newRow("fall back on: restart level enabled but silver")
        << QStringList{"AutoFallBack"} << fallBack << QStringList{"on window", "on window", "on", "on silver"};
    QTest::newRow("restart on") << QStringList{"AutoFallBack", "AutoRestart"} << fallBack
                                << QStringList{"on window", "on window", "on ticked", "on window"};
    // Unticking AutoFallBack unticks AutoRestart as well and turns all four controls off.
    QTest::newRow("fall back off unticks restart")
        << QStringList{"AutoFallBack", "AutoRestart", "-AutoFallBack"} << fallBack
        << QStringList{"off silver", "off silver", "off", "off silver"};
    QTest::newRow("restart off") << QStringList{"AutoFallBack", "AutoRestart", "-AutoRestart"} << fallBack
                                 << QStringList{"on window", "on window", "on", "on silver"};
    QTest::newRow("disable on") << QStringList{"DisableTracing"} << QStringList{"DisableDate"}
                                << QStringList{"on window"};
    QTest::newRow("disable off") << QStringList{"DisableTracing", "-DisableTracing"} << QStringList{"DisableDate"}
                                 << QStringList{"off silver"};
}

void TQELTraceOptionsTest::clickRules()
{
    QFETCH(QStringList, ticks);
    QFETCH(QStringList, names);
    QFETCH(QStringList, states);
    TQELTraceOptions d;
    for (const QString &tick : ticks) {
        const bool on = !tick.startsWith(u'-');
        // mid(1) drops the "-" before the lookup.
        d.findChild<QCheckBox *>(on ? tick : tick.mid(1))->setChecked(on);
    }
    QStringList actual;
    for (const QString &name : names)
        actual << State(d.findChild<QWidget *>(name));
    QCOMPARE(actual, states);

    // A click runs the same rule.
    TQELTraceOptions clicked;
    clicked.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clicked));
    for (const QString &tick : ticks) {
        QCheckBox *box = clicked.findChild<QCheckBox *>(tick.startsWith(u'-') ? tick.mid(1) : tick);
        // Brings up the box's page, so the box is shown and can take the click.
        clicked.OtionsTabs->setCurrentWidget(box->parentWidget());
        // Clicks six pixels from the left at half height, near the check indicator rather than the
        // end of the caption.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    actual.clear();
    for (const QString &name : names)
        actual << State(clicked.findChild<QWidget *>(name));
    QCOMPARE(actual, states);
}

void TQELTraceOptionsTest::initialStates_data()
{
    QTest::addColumn<QStringList>("on"); // the tracer's switches that are on
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("states");
    const QStringList all = {"AutoReset",    "MaxSizeTrace", "SaveOnError",  "AutoFallBack",   "FallBackLevel",
                             "FallBackLine", "AutoRestart",  "RestartLevel", "DisableTracing", "DisableDate"};
    QTest::newRow("all off") << QStringList{} << all
                             << QStringList{"on",         "off silver", "off",        "on", "off silver",
                                            "off silver", "off",        "off silver", "on", "off silver"};
    QTest::newRow("reset") << QStringList{"AutoReset"} << QStringList{"MaxSizeTrace", "SaveOnError"}
                           << QStringList{"on window", "on"};
    // Opening the dialog does not run the click rules: SaveOnError stays ticked though AutoReset
    // is off.
    QTest::newRow("save without reset: ticked while disabled")
        << QStringList{"SaveOnError"} << QStringList{"MaxSizeTrace", "SaveOnError"}
        << QStringList{"off silver", "off ticked"};
    // RestartLevel takes the window colour from AutoRestart while still disabled with AutoFallBack
    // off.
    QTest::newRow("restart without fall back: window colour while disabled")
        << QStringList{"AutoRestart"} << QStringList{"AutoRestart", "RestartLevel", "FallBackLevel"}
        << QStringList{"off ticked", "off window", "off silver"};
    QTest::newRow("fall back without restart")
        << QStringList{"AutoFallBack"} << QStringList{"AutoRestart", "RestartLevel", "FallBackLine"}
        << QStringList{"on", "on silver", "on window"};
    QTest::newRow("fall back and restart")
        << QStringList{"AutoFallBack", "AutoRestart"} << QStringList{"AutoRestart", "RestartLevel"}
        << QStringList{"on ticked", "on window"};
    QTest::newRow("disabling") << QStringList{"AutoDisabling"} << QStringList{"DisableTracing", "DisableDate"}
                               << QStringList{"on ticked", "on window"};
}

void TQELTraceOptionsTest::initialStates()
{
    QFETCH(QStringList, on);
    QFETCH(QStringList, names);
    QFETCH(QStringList, states);
    // Each switch is turned on through its Qt property of the same name.
    for (const QString &name : on)
        QVERIFY(Watch().setProperty(qPrintable(name), true));
    Watch().SetDisableDate(QString::fromStdString(DateToStr(Date() + 1))); // taken while AutoDisabling is on
    // Values the dialog must show as they are. RestartLevel is left alone, so it shows the
    // tracer's default, 1.
    Watch().FallBackLevel = 3;
    Watch().FallBackAfterLine = 40;
    Watch().MaxSizeTrace = 5000;
    QStringList actual;
    QList<int> values;
    RunOptions([&](TQELTraceOptions &d) {
        for (const QString &name : names)
            actual << State(d.findChild<QWidget *>(name));
        values = {d.FallBackLevel->value(), d.FallBackLine->value(), d.MaxSizeTrace->value(), d.RestartLevel->value()};
        // Closes the dialog once its controls have been read.
        d.reject();
    });
    QCOMPARE(actual, states);
    QCOMPARE(values, QList<int>({3, 40, 5000, 1}));
}

void TQELTraceOptionsTest::everyCloseApplies_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("OK") << 0;
    QTest::newRow("Cancel") << 1;
    QTest::newRow("Escape") << 2;
    QTest::newRow("close box") << 3;
    QTest::newRow("Enter") << 4;
}

void TQELTraceOptionsTest::everyCloseApplies()
{
    QFETCH(int, how);
    const QString tomorrow = QString::fromStdString(DateToStr(Date() + 1));
    // Every control gets a value different from its default, then the dialog is closed in one of
    // five ways. The checks below expect all values applied and saved, whichever way was used.
    RunOptions([&](TQELTraceOptions &d) {
        d.ShowStartup->setChecked(true);
        d.CommitAlways->setChecked(true);
        d.AutoReset->setChecked(true);
        d.SaveOnError->setChecked(true);
        d.AutoFallBack->setChecked(true);
        d.AutoRestart->setChecked(true);
        d.DisableTracing->setChecked(true);
        d.FallBackLevel->setValue(4);
        d.MaxSizeTrace->setValue(123456);
        d.FallBackLine->setValue(777);
        d.RestartLevel->setValue(5);
        d.TraceLevel->setValue(6);
        d.WatchLevel->setValue(7);
        d.DisableDate->setText(tomorrow);
        switch (how) {
        case 0:
            QTest::mouseClick(d.OKBtn, Qt::LeftButton);
            break;
        case 1:
            QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
            break;
        case 2:
            QTest::keyClick(&d, Qt::Key_Escape);
            break;
        case 3:
            d.close();
            break;
        case 4:
            // Return in a spin box triggers the dialog's default button, OK.
            QTest::keyClick(d.TraceLevel, Qt::Key_Return);
            break;
        }
    });
    // No message box: tomorrow's date passes the check.
    QCOMPARE(FRunner->Messages, QStringList());
    TWatchTracing &w = Watch();
    QVERIFY(w.ShowOnStart && w.AlwaysCommit && w.AutoReset && w.SaveOnError && w.AutoFallBack && w.AutoRestart
            && w.AutoDisabling);
    QCOMPARE(QList<int>({w.FallBackLevel, w.MaxSizeTrace, w.FallBackAfterLine, w.RestartLevel, w.TraceLevel(),
                         w.WatchLevel()}),
             QList<int>({4, 123456, 777, 5, 6, 7}));
    QCOMPARE(w.DisableOnDate(), tomorrow);
    const QString ini = IniText(fx);
    // The settings file holds the new values, and the text is printed if the check fails.
    QVERIFY2(ini.contains(QStringLiteral("MaxSizeTrace=123456"))
                 && ini.contains(QStringLiteral("DisableOnDate=") + tomorrow),
             qPrintable(ini));
    // The status bar shows the watch level chosen in the dialog.
    QCOMPARE(FWindow->KXStatusWatchLevel->text(), QStringLiteral("Watch Level:  7"));
}

void TQELTraceOptionsTest::captionNamesTheApplication()
{
    QString caption;
    QWidget *owner = nullptr;
    RunOptions([&](TQELTraceOptions &d) {
        caption = d.windowTitle();
        owner = d.parentWidget();
        d.accept();
    });
    // Run from the window, the caption gets " - " and the display name set in initTestCase, and
    // the window is the dialog's parent.
    QCOMPARE(caption, QStringLiteral("Orbalog Options - Demo"));
    QCOMPARE(FRunner->Messages, QStringList());
    QCOMPARE(owner, FWindow.get());
}

void TQELTraceOptionsTest::centredOnTheScreenNotTheOwner()
{
    FWindow->show(); // at the top left of the screen
    QPoint centre;
    RunOptions([&](TQELTraceOptions &d) {
        centre = d.geometry().center();
        d.accept();
    });
    // Even with an owner, the dialog is centred on the screen and not on the owner.
    QVERIFY((centre - FWindow->screen()->availableGeometry().center()).manhattanLength()
            <= 8); // give or take the frame
}

void TQELTraceOptionsTest::dateCheck_data()
{
    QTest::addColumn<int>("days"); // from today; 0 with "short" typed as d.M.yy
    QTest::addColumn<QString>("typed"); // empty: the date of "days" in the short date format
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message"); // an error shown, %1 standing for the text typed
    // Today typed as d.M.yy is taken and rewritten in DateToStr's form; yesterday and free text
    // are refused, with differently worded messages.
    QTest::newRow("today, rewritten") << 0 << "short" << true << "";
    QTest::newRow("tomorrow") << 1 << "" << true << "";
    QTest::newRow("yesterday") << -1 << "" << false << "%1 is not a valid Date";
    QTest::newRow("no date") << 0 << "someday" << false << "'%1' is not a valid date";
}

void TQELTraceOptionsTest::dateCheck()
{
    QFETCH(int, days);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    const TDateTime date = Date() + days;
    const QString written = QString::fromStdString(DateToStr(date));
    // Builds d.M.yy without leading zeros: day 7, month 9 and year % 100 = 4 give "7.9.4".
    if (typed == QStringLiteral("short")) {
        int year = 0, month = 0, day = 0;
        DecodeDate(date, year, month, day);
        typed = QStringLiteral("%1.%2.%3").arg(day).arg(month).arg(year % 100);
    } else if (typed.isEmpty()) {
        typed = written;
    }
    QString text;
    QStringList messages;
    RunOptions([&](TQELTraceOptions &d) {
        d.OtionsTabs->setCurrentIndex(3);
        d.DisableTracing->setChecked(true);
        d.DisableDate->setFocus();
        QTRY_VERIFY(d.DisableDate->hasFocus());
        d.DisableDate->selectAll();
        QTest::keyClicks(d.DisableDate, typed);
        // Moving the focus out runs the date check, and a refusal goes to the runner as a message
        // box text.
        QTest::keyClick(d.DisableDate, Qt::Key_Tab); // the focus leaves the edit
        text = d.DisableDate->text();
        // Taken now, before the untick below can change anything.
        messages = FRunner->Messages;
        // Unticked, the date is not taken whatever the edit holds.
        d.DisableTracing->setChecked(false);
        d.accept();
    });
    QCOMPARE(text, accepted ? written : typed); // a refused text stays as typed
    // %1 in the expected message is replaced by the text typed.
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message.arg(typed)});
}

// The dialog's own runner shows a real message box while the focus moves
// on; the dialog goes on working once it is closed.
void TQELTraceOptionsTest::refusedDateInARealMessageBox()
{
    // Made directly, not through FWindow, so the dialog uses its own runner and the message box is
    // real.
    TQELTraceOptions d;
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.OtionsTabs->setCurrentIndex(3);
    d.DisableTracing->setChecked(true);
    d.DisableDate->setFocus();
    QTRY_VERIFY(d.DisableDate->hasFocus());
    QTest::keyClicks(d.DisableDate, QStringLiteral("1/1/2000"));
    QString shown;
    // The zero timer fires once the message box's own modal loop runs. It reads the box's text and
    // clicks OK, so the test never waits for a user.
    QTimer::singleShot(0, this, [&shown] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // By the time keyClick returns, the timer has answered the box.
    QTest::keyClick(d.DisableDate, Qt::Key_Tab);
    QCOMPARE(shown, QStringLiteral("1/1/2000 is not a valid Date"));
    QCOMPARE(d.DisableDate->text(), QStringLiteral("1/1/2000"));
    QVERIFY(d.isVisible());
    // The refused date does not block OK: the dialog closes as accepted.
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
}

void TQELTraceOptionsTest::refusedDateStopsSaveOption()
{
    // A marker that shows whether the status bar was refreshed afterwards.
    FWindow->KXStatusTraceLevel->setText(QStringLiteral("stale"));
    QPointer<TQELTraceOptions> dialog;
    int levelChanges = 0;
    // Counts the level changes made while the dialog's values are applied.
    Watch().OnLevelChange = [&levelChanges](QObject *) { ++levelChanges; };
    RunOptions([&](TQELTraceOptions &d) {
        dialog = &d;
        d.ShowStartup->setChecked(true);
        d.TraceLevel->setValue(3);
        d.WatchLevel->setValue(2);
        d.OtionsTabs->setCurrentIndex(3);
        d.DisableTracing->setChecked(true);
        d.DisableDate->setFocus();
        QTest::keyClicks(d.DisableDate, QStringLiteral("1/1/2020"));
        // Escape closes the dialog without the focus leaving the edit: no check.
        QTest::keyClick(d.DisableDate, Qt::Key_Escape);
        QVERIFY(FRunner->Messages.isEmpty());
    });
    // The tracer refused the date: reported once, by the application's handler.
    QCOMPARE(FRunner->Messages, QStringList{QStringLiteral("1/1/2020 is not a valid Date")});
    // Applying stops at the refused date. ShowOnStart, AutoDisabling and both levels are already
    // in place, but the settings are not saved and the status bar is not refreshed.
    QVERIFY(dialog.isNull()); // freed all the same
    QVERIFY(Watch().ShowOnStart && Watch().AutoDisabling);
    QCOMPARE(Watch().TraceLevel(), quint16(3));
    QCOMPARE(Watch().WatchLevel(), quint16(2));
    // One change for the trace level and one for the watch level.
    QCOMPARE(levelChanges, 2);
    QCOMPARE(Watch().DisableOnDate(), QString());
    QCOMPARE(fx.read(QStringLiteral("config/ORBALOG.INI")), QByteArray("<missing>"));
    QCOMPARE(FWindow->KXStatusTraceLevel->text(), QStringLiteral("stale"));
}

void TQELTraceOptionsTest::dateIgnoredWhileNotDisabling()
{
    Watch().AutoDisabling = true;
    const QString tomorrow = QString::fromStdString(DateToStr(Date() + 1));
    Watch().SetDisableDate(tomorrow);
    RunOptions([&](TQELTraceOptions &d) {
        QCOMPARE(d.DisableDate->text(), tomorrow);
        // With the box unticked, the text is not checked or taken, however bad it is.
        d.DisableTracing->setChecked(false);
        d.DisableDate->setText(QStringLiteral("not a date"));
        d.accept();
    });
    QCOMPARE(FRunner->Messages, QStringList());
    QVERIFY(!Watch().AutoDisabling);
    QCOMPARE(Watch().DisableOnDate(), tomorrow);
}

void TQELTraceOptionsTest::levelsRefreshStatusBar()
{
    QString during;
    FWindow->SetTraceLevel(1);
    RunOptions([&](TQELTraceOptions &d) {
        d.TraceLevel->setValue(9);
        // Read while the dialog is still open: the spin box change has not reached the window yet.
        during = FWindow->KXStatusTraceLevel->text(); // nothing applied while the dialog is open
        d.accept();
    });
    QCOMPARE(during, QStringLiteral("Trace Level: 1"));
    QCOMPARE(FWindow->KXStatusTraceLevel->text(), QStringLiteral("Trace Level: 9"));
    QCOMPARE(Watch().TraceLevel(), quint16(9));
}

void TQELTraceOptionsTest::fallBackLineHoldsWhatTheTracerKeeps()
{
    // The top of the tracer's 16-bit field must come through without being cut.
    Watch().FallBackAfterLine = 65535;
    int shown = 0;
    RunOptions([&](TQELTraceOptions &d) {
        shown = d.FallBackLine->value();
        d.AutoFallBack->setChecked(true);
        d.OtionsTabs->setCurrentIndex(2);
        d.FallBackLine->setFocus();
        d.FallBackLine->selectAll();
        // Keystrokes go in one at a time: 1, 10, 100, 1000 and 10000 fit, while 100000 passes
        // 65535 and is refused, so at least 10000 is left.
        QTest::keyClicks(d.FallBackLine, QStringLiteral("1000000")); // refused past 65535
        QTest::keyClick(d.FallBackLine, Qt::Key_Tab);
        d.accept();
    });
    QCOMPARE(shown, 65535);
    QVERIFY(Watch().FallBackAfterLine <= 65535);
    QVERIFY(Watch().FallBackAfterLine >= 10000); // what was typed until the edit refused more
}

void TQELTraceOptionsTest::screenshots()
{
    Watch().AutoReset = true;
    Watch().SaveOnError = true;
    Watch().AutoFallBack = true;
    Watch().FallBackAfterLine = 500;
    Watch().SetTraceLevel(2);
    Watch().SetWatchLevel(3);
    RunOptions([&](TQELTraceOptions &d) {
        for (int page = 0; page < d.OtionsTabs->count(); ++page) {
            d.OtionsTabs->setCurrentIndex(page);
            // A short wait lets the newly chosen page paint before it is grabbed.
            QTest::qWait(20);
            // ORBALOG_SCREENSHOT_DIR comes from the build; the pages are saved as options-1.png to
            // options-4.png.
            const QString name = QStringLiteral(ORBALOG_SCREENSHOT_DIR "/options-%1.png").arg(page + 1);
            // The save must succeed, so a missing folder fails the test.
            QVERIFY(d.grab().save(name));
        }
        d.accept();
    });
}

QTEST_MAIN(TQELTraceOptionsTest)
#include "TQELTraceOptionsTest.moc"
