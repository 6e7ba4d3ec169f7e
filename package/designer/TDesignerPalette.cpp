/*
 * Presents the package's registered component classes to Qt Designer as custom widgets. The
 * TDesignerPalette constructor runs the package's Register() against a local registry. It then
 * makes one TDesignerPaletteEntry per class, page by page in registration order, each entry a
 * child of the palette. Each entry answers Designer's widget-box questions from its
 * TComponentClass: the host class as the stored name, the page as the group, the class's icon, and
 * hosts built in designing mode. domXml writes the template that a drop places and the custom
 * widget description.
 */
#include "TDesignerPalette.h"

#include "DesignerXmlNames.h"

#include <Orbalog/Package.h>

#include <QIcon>
#include <QMetaProperty>
#include <QWidget>
#include <QXmlStreamWriter>

namespace Orbalog {

TDesignerPaletteEntry::TDesignerPaletteEntry(const QString &Page, const TComponentClass &Class, QObject *Parent)
    : QObject(Parent)
    , FPage(Page)
    , FClass(Class)
{}

// Designer stores the host's class in the form; the widget box shows the
// component's name (domXml's display name).
QString TDesignerPaletteEntry::name() const
{
    return FClass.HostName();
}

QString TDesignerPaletteEntry::group() const
{
    return FPage;
}

QString TDesignerPaletteEntry::toolTip() const
{
    return FClass.Name();
}

QString TDesignerPaletteEntry::whatsThis() const
{
    return QStringLiteral("%1 (%2), from %3").arg(FClass.Name(), FClass.HostName(), PackageDescription());
}

QString TDesignerPaletteEntry::includeFile() const
{
    return FClass.HostInclude();
}

QIcon TDesignerPaletteEntry::icon() const
{
    return FClass.Icon();
}

bool TDesignerPaletteEntry::isContainer() const
{
    return false;
}

QWidget *TDesignerPaletteEntry::createWidget(QWidget *Parent)
{
    // Designing is always true, since a widget made here lives on a form in Designer.
    return FClass.CreateHost(Parent, true);
}

bool TDesignerPaletteEntry::isInitialized() const
{
    return FInitialized;
}

void TDesignerPaletteEntry::initialize(QDesignerFormEditorInterface *)
{
    // Nothing is set up from the form editor; the flag only answers isInitialized.
    FInitialized = true;
}

// The widget a drop from the widget box places, named after the component
// ("tracing" for TTracing), and the custom widget's description: its header
// (included as <Orbalog/...h>) and its text properties, which are file names
// and dates, never translated.
QString TDesignerPaletteEntry::domXml() const
{
    QString xml;
    QXmlStreamWriter out(&xml);
    out.writeStartElement(QStringLiteral("ui"));
    out.writeAttribute(QStringLiteral("language"), QStringLiteral("c++"));
    out.writeAttribute(QStringLiteral("displayname"), FClass.Name());
    out.writeStartElement(QStringLiteral("widget"));
    out.writeAttribute(QStringLiteral("class"), FClass.HostName());
    // The object name drops the leading letter and lowers the next one: "TTracing" gives
    // "Tracing", then "tracing". Name needs at least two characters for this.
    QString objectName = FClass.Name().mid(1);
    objectName[0] = objectName[0].toLower();
    out.writeAttribute(QStringLiteral("name"), objectName);
    out.writeEndElement();
    out.writeStartElement(QStringLiteral("customwidgets"));
    out.writeStartElement(QStringLiteral("customwidget"));
    out.writeTextElement(QStringLiteral("class"), FClass.HostName());
    out.writeTextElement(QStringLiteral("extends"), QStringLiteral("QWidget"));
    out.writeStartElement(QStringLiteral("header"));
    out.writeAttribute(QStringLiteral("location"), QStringLiteral("global"));
    // "<Orbalog/TTracingHost.h>" becomes "Orbalog/TTracingHost.h"; the angle brackets are carried
    // by location="global" instead.
    out.writeCharacters(FClass.HostInclude().mid(1).chopped(1));
    out.writeEndElement();
    out.writeStartElement(DesignerPropertyHintsElement());
    const QMetaObject *host = FClass.HostClass;
    // Starting at propertyOffset keeps to the properties the host class declares itself, so
    // inherited QWidget properties get no hint. For TTracingHost the text ones are FileName and
    // DisableOnDate.
    for (int i = host->propertyOffset(); i < host->propertyCount(); ++i) {
        const QMetaProperty property = host->property(i);
        if (property.metaType().id() != QMetaType::QString)
            continue;
        out.writeStartElement(DesignerTextPropertyHintElement());
        out.writeAttribute(QStringLiteral("name"), QString::fromLatin1(property.name()));
        out.writeAttribute(QStringLiteral("type"), QStringLiteral("singleline"));
        out.writeAttribute(QStringLiteral("notr"), QStringLiteral("true"));
        out.writeEndElement();
    }
    out.writeEndElement(); // the property hints
    out.writeEndElement(); // customwidget
    out.writeEndElement(); // customwidgets
    out.writeEndElement(); // ui
    return xml;
}

TDesignerPalette::TDesignerPalette(QObject *Parent)
    : QObject(Parent)
{
    // Collect makes this registry current only while Register runs and restores the previous one
    // afterwards, so the registry can be a local of the constructor.
    TPaletteRegistry palette;
    palette.Collect(Register);
    for (const TPalettePage &page : palette.Pages()) {
        for (const TComponentClass &component : page.Classes)
            FEntries.append(new TDesignerPaletteEntry(page.Name, component, this));
    }
}

TDesignerPalette::~TDesignerPalette() = default;

QList<QDesignerCustomWidgetInterface *> TDesignerPalette::customWidgets() const
{
    return FEntries;
}

} // namespace Orbalog
