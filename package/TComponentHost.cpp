/*
 * Implements the widget that stands for a palette component on a form. The constructor fixes size
 * policy and visibility by kind and design mode. A derived host's constructor makes its component
 * under ComponentOwner and passes it to Adopt, and its property accessors go through TracerSetting
 * and SetTracerSetting. Values that may be refused pass through Apply. Only a non-visual host on a
 * designed form gets a square size hint and paints a bitmap.
 */
#include <Orbalog/TComponentHost.h>

#include <Orbalog/Exception.h>
#include <Orbalog/TComponent.h>
#include <Orbalog/TPaletteRegistry.h>
#include <Orbalog/private/TDialogRunner.h>
#include <Orbalog/private/TraceSettings.h>

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace Orbalog {

TComponentHost::TComponentHost(QWidget *Parent, bool Designing, TKind Kind)
    : QWidget(Parent)
    , FDesigning(Designing)
    , FKind(Kind)
    , FRunner(std::make_unique<TDialogRunner>())
{
    // A visual host grows to give its control room. A non-visual one keeps a fixed size, which
    // sizeHint makes 0 by 0 at run time.
    if (FKind == TKind::Visual) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        return;
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!FDesigning)
        hide(); // and stays hidden when the form is shown
}

TComponentHost::~TComponentHost() = default;

void TComponentHost::SetDialogRunner(std::unique_ptr<TDialogRunner> Runner)
{
    FRunner = std::move(Runner);
}

QObject *TComponentHost::ComponentOwner()
{
    // Only a non-visual component on a designed form gets the separate owner. It is made on the
    // first call and reused after, so SetDesigning never marks the host.
    if (!FDesigning || FKind == TKind::Visual)
        return this;
    if (!FDesignOwner) {
        FDesignOwner = new QObject(this);
        SetDesigning(FDesignOwner, true);
    }
    return FDesignOwner;
}

void TComponentHost::Adopt(QObject *Component)
{
    FComponent = Component;
    if (FDesigning) {
        SetDesigning(Component, true);
        // Only a non-visual host paints a bitmap, so only it fetches its class's one.
        if (FKind == TKind::NonVisual)
            FBitmap = TComponentClass{Component->metaObject()}.Bitmap();
    }
    Component->setObjectName(objectName());
    // The component's name follows every later rename of the host. Qt drops the connection when
    // either object goes.
    connect(this, &QObject::objectNameChanged, Component,
            [Component](const QString &Name) { Component->setObjectName(Name); });
    if (auto *control = qobject_cast<QWidget *>(Component))
        setFocusProxy(control);
    updateGeometry();
}

void TComponentHost::Apply(const char *Property, const QString &Value, const std::function<void()> &Setter)
{
    if (FDesigning) {
        FRunner->Guard(this, Setter);
        return;
    }
    try {
        Setter();
    } catch (const Exception &refused) {
        // Only Exception is caught; anything else Setter throws leaves Apply.
        qWarning("%s: %s \"%s\" left out: %s", qPrintable(objectName()), Property, qPrintable(Value), refused.what());
    }
}

quint16 TComponentHost::Clamped16(int Value)
{
    // For example, -5 becomes 0 and 70000 becomes 65535.
    return quint16(std::clamp(Value, 0, 0xFFFF));
}

QVariant TComponentHost::TracerSetting(const TTracerEngine &Engine, const char *Key)
{
    const TTraceSetting &setting = TraceSetting(Key);
    const QVariant value = ReadSetting(Engine, setting);
    // A level goes out as int, whatever type ReadSetting returned; other kinds go out as read.
    return setting.Kind == TSettingKind::Level ? QVariant(value.toInt()) : value;
}

void TComponentHost::SetTracerSetting(TTracerEngine &Engine, const char *Key, const QVariant &Value)
{
    const TTraceSetting &setting = TraceSetting(Key);
    // Only a date setting can be refused, so only it goes through Apply; a level is clamped before
    // it is written.
    if (setting.Kind == TSettingKind::Level)
        WriteSetting(Engine, setting, Clamped16(Value.toInt()));
    else if (setting.Kind == TSettingKind::Date)
        Apply(Key, Value.toString(), [&] { WriteSetting(Engine, setting, Value); });
    else
        WriteSetting(Engine, setting, Value);
}

QSize TComponentHost::sizeHint() const
{
    if (FKind == TKind::Visual) {
        const auto *control = qobject_cast<const QWidget *>(FComponent.data());
        // With no component, or one that is not a widget, the hint is an invalid size.
        return control ? control->sizeHint() : QSize();
    }
    return FDesigning ? QSize(DesignSide, DesignSide) : QSize(0, 0);
}

QSize TComponentHost::minimumSizeHint() const
{
    // A non-visual host pins its minimum to its hint, so a layout never squeezes the design
    // square.
    return FKind == TKind::NonVisual ? sizeHint() : QWidget::minimumSizeHint();
}

void TComponentHost::paintEvent(QPaintEvent *event)
{
    if (!FDesigning || FKind == TKind::Visual) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
    // The bitmap is centred on the bevel: a 24-pixel bitmap on the 28-pixel square lands at (2,
    // 2).
    const QRect target((width() - FBitmap.width()) / 2, (height() - FBitmap.height()) / 2, FBitmap.width(),
                       FBitmap.height());
    painter.drawPixmap(target, FBitmap);
}

} // namespace Orbalog
