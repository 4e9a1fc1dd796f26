#pragma once

#include <QStringList>

/// The text of the about-the-practice window, one entry per line: three
/// excerpts, each under a source line between two rules of hyphens and
/// followed by an empty line (71 lines in all, the last one empty).
/// Empty if the text is missing from the resources.
QStringList practiceTextLines();
