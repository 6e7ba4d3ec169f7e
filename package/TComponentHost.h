#pragma once
/// \file
/// The widget that holds a component on a form.
///
/// A form designer places widgets only, so each palette component stands on a
/// form in a host widget that owns it and publishes the component's properties
/// as its own: the designer edits and stores them, and the compiled form
/// (uic) sets them through the host's setters when the program runs.
///
/// A non-visual component's host shows the component's palette bitmap while
/// the form is designed; at run time it is hidden and takes no space. A visual
/// component's host shows the control itself, filling the host. A host made
/// by a designer is designing: its component holds its values and neither
/// starts nor writes (IsDesigning).
///
/// The host's properties serve the designer and the compiled form; a program
/// talks to the component (Component()). They follow the component's published
/// order but for AutoDisabling, which comes before DisableOnDate: the tracers
/// take a disable date only while AutoDisabling is on, and a form applies its
/// values in this order, so that a designed date takes effect. Setters carry
/// the names uic calls (setFileName for FileName), and the 16-bit levels and
/// counts are published as int, the designer's whole number, and clamped into
/// 0..65535.
///
/// A value the component refuses (a disable date that is no date or has
/// passed) is shown in a message box while designing. When a compiled form
/// sets it, it is left out with a warning, so that the form still builds once
/// its disable date has passed; the tracer then acts as on any passed date
/// (the file tracer traces nothing, a watch tracer's start raises).

#include <Orbalog/OrbalogWidgetsExport.h>

#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

namespace Orbalog {

class TDialogRunner;
class TTracerEngine;

/// The widget that holds a palette component on a designed form and
/// publishes its properties (see the file's description). GUI thread only.
class ORBALOG_WIDGETS_EXPORT TComponentHost : public QWidget
{
    Q_OBJECT

public:
    ~TComponentHost() override;

    /// Made by a form designer, for a form being designed.
    bool Designing() const { return FDesigning; }
    /// The component, as a QObject.
    QObject *ComponentObject() const { return FComponent.data(); }

    /// How a designing host reports a refused value (tests answer it).
    void SetDialogRunner(std::unique_ptr<TDialogRunner> Runner);

    /// A non-visual host: a DesignSide square while designed, nothing at run
    /// time; a visual one: its control's.
    QSize sizeHint() const override;
    /// As sizeHint.
    QSize minimumSizeHint() const override;

    /// The side of a non-visual host on a form being designed, in pixels: the
    /// 24-pixel bitmap on a raised square.
    static constexpr int DesignSide = 28;

protected:
    /// What the host holds.
    enum class TKind {
        NonVisual, ///< A component without a window of its own: its bitmap while designed, hidden at run time.
        Visual ///< A control, which fills the host.
    };

    /// For the hosts of the palette's components.
    TComponentHost(QWidget *Parent, bool Designing, TKind Kind);

    /// The owner a new component takes: the host, or while designing a
    /// designing object inside it, so that the component is designing from
    /// its constructor on. Design mode is never marked on the host itself: a
    /// designer would store that mark with the form.
    QObject *ComponentOwner();
    /// Takes the component the derived constructor made; it follows the
    /// host's object name and, while designing, is marked designing.
    void Adopt(QObject *Component);

    /// Runs a setter the component may refuse (it raises); the refused value
    /// is reported, in a message box while designing, and otherwise as a
    /// warning. The component keeps its value.
    void Apply(const char *Property, const QString &Value, const std::function<void()> &Setter);

    /// Value clamped into 0..65535.
    static quint16 Clamped16(int Value);

    /// The tracer setting Key (a key of ORBALOG.INI, the name of the
    /// property that publishes it) of Engine, as a host publishes it: a level
    /// or a count as an int.
    static QVariant TracerSetting(const TTracerEngine &Engine, const char *Key);
    /// Sets the tracer setting Key of Engine: a level or a count clamped into
    /// 0..65535, a date through Apply.
    void SetTracerSetting(TTracerEngine &Engine, const char *Key, const QVariant &Value);

    /// Paints the bitmap while designed.
    void paintEvent(QPaintEvent *event) override;

private:
    const bool FDesigning;
    const TKind FKind;
    QObject *FDesignOwner = nullptr;
    QPointer<QObject> FComponent;
    QPixmap FBitmap;
    std::unique_ptr<TDialogRunner> FRunner;
};

} // namespace Orbalog
