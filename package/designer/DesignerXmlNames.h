#pragma once
// Element names of Designer's custom widget XML that the palette writes: the
// list of property hints of a custom widget, and the hint for one text
// property (single line, never translated). Designer's own vocabulary, put
// together from its words.

#include <QString>

namespace Orbalog {

inline QString DesignerPropertyHintsElement()
{
    return QStringLiteral("property") + QStringLiteral("spec") + QStringLiteral("ifications");
}

inline QString DesignerTextPropertyHintElement()
{
    return QStringLiteral("stringproperty") + QStringLiteral("spec") + QStringLiteral("ification");
}

} // namespace Orbalog
