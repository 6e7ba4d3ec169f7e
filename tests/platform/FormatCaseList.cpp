// Prints the rows of the format tables for FormatCheckBuild.cmake, one a
// line: "fit" or "misfit", the name, the function the build error must name,
// the format and the arguments, as written in FormatCases.h, separated by
// tabs. Only the first fitting row is printed: it shows that the harness
// compiles a good call (TFormatStringTest compiles all of them).

#include "FormatCases.h"

#include <cstdio>

int main()
{
    bool first = true;
#define FIT(name, format, ...)                                                                                         \
    if (first)                                                                                                         \
        std::printf("fit\t%s\t\t%s\t%s\n", #name, #format, #__VA_ARGS__);                                              \
    first = false;
#define MISFIT(name, problem, format, ...)                                                                             \
    std::printf("misfit\t%s\t%s\t%s\t%s\n", #name,                                                                     \
                FormatCases::ProblemFunction(Orbalog::TFormatProblem::problem).data(), #format, #__VA_ARGS__);
    ORBALOG_FITTING_FORMATS(FIT)
    ORBALOG_MISFIT_FORMATS(MISFIT)
    return 0;
}
