#pragma once
/// \file
/// Palette registration: what a form designer offers of this library.
///
/// A designer collects the palette by running the package's Register() with a
/// TPaletteRegistry collecting; Register() calls RegisterComponents once with
/// the page name and the component classes in palette order, and the registry
/// keeps each call as it was made:
///
///     Orbalog::TPaletteRegistry palette;
///     palette.Collect(Orbalog::Register);
///     for (const Orbalog::TPalettePage &page : palette.Pages()) ...
///
/// A component class names the component (TTracing), the widget that holds it
/// on a form (TTracingHost) and how a designer makes one of those.

#include <Orbalog/OrbalogWidgetsExport.h>

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

#include <initializer_list>

class QWidget;
struct QMetaObject;

namespace Orbalog {

/// A component class of the palette: the component (TTracing), the widget
/// that holds it on a form (TTracingHost) and how a designer makes one.
struct ORBALOG_WIDGETS_EXPORT TComponentClass
{
    const QMetaObject *Class = nullptr; ///< The component: TTracing.
    const QMetaObject *HostClass = nullptr; ///< Its widget on a form: TTracingHost.
    /// Makes a host under Parent; a designing host shows the component's
    /// bitmap and its component neither starts nor writes.
    QWidget *(*CreateHost)(QWidget *Parent, bool Designing) = nullptr;

    /// "TTracing": the class name without its namespace, the palette's name.
    QString Name() const;
    /// "Orbalog::TTracingHost", the class a form stores.
    QString HostName() const;
    /// "<Orbalog/TTracingHost.h>", the header a compiled form includes.
    QString HostInclude() const;
    /// "TTRACING": the bitmap resource, named after the class in upper case.
    QString BitmapName() const;
    /// The bitmap as the palette shows it (its bottom-left colour transparent).
    QPixmap Bitmap() const;
    /// The bitmap as an icon, with pictures drawn pixel for pixel at 1 to 4
    /// times its size, so it stays sharp on a high-density screen.
    QIcon Icon() const;
};

/// One RegisterComponents call: a page and its classes, in order.
struct ORBALOG_WIDGETS_EXPORT TPalettePage
{
    QString Name; ///< The page: "QEL".
    QList<TComponentClass> Classes; ///< Its classes, in palette order.
};

/// Collects what a package's Register() puts on the palette (see the file's
/// description). GUI thread only.
class ORBALOG_WIDGETS_EXPORT TPaletteRegistry
{
public:
    /// An empty registry, not collecting.
    TPaletteRegistry();
    ~TPaletteRegistry();
    TPaletteRegistry(const TPaletteRegistry &) = delete;
    TPaletteRegistry &operator=(const TPaletteRegistry &) = delete;

    /// Runs RegisterProc with this registry receiving its RegisterComponents
    /// calls, then gives the previous one back (even when RegisterProc raises).
    void Collect(void (*RegisterProc)());

    /// Keeps one RegisterComponents call.
    void RegisterComponents(const QString &Page, std::initializer_list<TComponentClass> Classes);

    /// The calls received, in order.
    const QList<TPalettePage> &Pages() const { return FPages; }

    /// The registry collecting now, or null.
    static TPaletteRegistry *Collecting();

private:
    QList<TPalettePage> FPages;
};

/// Puts Classes on the palette page Page of the registry collecting now.
/// Raises Exception("Invalid component registration") when none collects.
ORBALOG_WIDGETS_EXPORT void RegisterComponents(const QString &Page, std::initializer_list<TComponentClass> Classes);

/// The host widget of component class T: specialised beside each host
/// (THostOf<TTracing>::Type is TTracingHost).
template<class T>
struct THostOf;

/// The component class of T, with the host its THostOf specialisation names.
template<class T>
TComponentClass ClassOf()
{
    using THost = typename THostOf<T>::Type;
    return TComponentClass{
        &T::staticMetaObject,
        &THost::staticMetaObject,
        [](QWidget *Parent, bool Designing) -> QWidget * { return new THost(Parent, Designing); },
    };
}

} // namespace Orbalog
