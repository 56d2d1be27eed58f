#pragma once
// Where each variant puts its target-side controls, so that both windows
// keep them in the same spots.

#include "window_common/controls.h"

namespace dede::target_places {

// Page 3, below the category list: table resets and category creation.
inline constexpr Place kResetCategories{314, 166, 260, 30};
inline constexpr Place kResetContent{580, 166, 260, 30};
inline constexpr Place kCreateCategories{846, 166, 260, 30};
// Pages 5 and 6: the writer below its query button.
inline constexpr Place kListWriter{10, 50, 260, 32};
// Page 7: listing and rewrite.
inline constexpr Place kUrlListing{10, 84, 300, 32};
inline constexpr Place kUrlRewrite{320, 84, 220, 32};

}  // namespace dede::target_places
