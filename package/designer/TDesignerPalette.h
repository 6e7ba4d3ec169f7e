#pragma once
// The Qt Designer plugin: the package's palette, as Register() gives it, in
// Designer's widget box. Each registered class becomes one custom widget of
// its page's group ("QEL"), named by the class (TTracing), showing its
// bitmap and creating its host widget, designing. The plugin's metadata is
// the package information (PACKAGEINFO).

#include <Orbalog/TPaletteRegistry.h>

#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <QList>
#include <QObject>

namespace Orbalog {

// One palette entry in the widget box.
class TDesignerPaletteEntry : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    TDesignerPaletteEntry(const QString &Page, const TComponentClass &Class, QObject *Parent);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget *createWidget(QWidget *Parent) override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface *Core) override;
    QString domXml() const override;

private:
    const QString FPage;
    const TComponentClass FClass;
    bool FInitialized = false;
};

class TDesignerPalette : public QObject, public QDesignerCustomWidgetCollectionInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface" FILE "PACKAGEINFO")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    // Collects the palette: runs Register() once.
    explicit TDesignerPalette(QObject *Parent = nullptr);
    ~TDesignerPalette() override;

    QList<QDesignerCustomWidgetInterface *> customWidgets() const override;

private:
    QList<QDesignerCustomWidgetInterface *> FEntries;
};

} // namespace Orbalog
