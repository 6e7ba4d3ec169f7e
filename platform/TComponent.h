#pragma once
// The component base: an owner that destroys it (the QObject parent), a Name
// (the objectName), and the design-mode flag the form designer sets.

#include <Orbalog/OrbalogCoreExport.h>

#include <QObject>
#include <QString>

/// Orbalog's public API: tracers, their windows, the trace file viewer and the
/// designer palette. Included as `<Orbalog/Name.h>`.
namespace Orbalog {

/// The base of the non-visual components: a QObject whose parent is its owner,
/// which destroys it. It belongs to the thread that created it.
class ORBALOG_CORE_EXPORT TComponent : public QObject
{
    Q_OBJECT

public:
    /// A component owned by AOwner (its QObject parent), or by nobody.
    explicit TComponent(QObject *AOwner = nullptr);
    ~TComponent() override;

    /// The owner, which destroys the component; nullptr when none.
    QObject *Owner() const { return parent(); }
    /// The component's name (its objectName), as a designed form gives it.
    QString Name() const { return objectName(); }
    /// Sets the name (the objectName).
    void SetName(const QString &Value) { setObjectName(Value); }
};

/// Puts an object into design mode or takes it out: an object placed on a form
/// in the designer holds its property values and does nothing else (a tracer
/// opens no file). The flag is kept on the object and inherited by its
/// descendants, so widgets that are not TComponents share it.
ORBALOG_CORE_EXPORT void SetDesigning(QObject *Component, bool Value);
/// Whether Component or any of its ancestors is in design mode.
ORBALOG_CORE_EXPORT bool IsDesigning(const QObject *Component);

} // namespace Orbalog
