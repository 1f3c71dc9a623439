/*
 * Forwards TrimRight to the common text helper, inside the capture namespace.
 */
#include "capture/ff_names.h"

#include "common/text_lines.h"

namespace capture {

std::string TrimRight(const std::string& text) { return common::TrimRight(text); }

}  // namespace capture
