#pragma once
// The pages and controls that both migrator windows share.

#include <span>
#include <string_view>

#include "migrator_window/control_spec.h"

namespace dede {

inline constexpr std::string_view kTabControl = "选择夹1";
inline constexpr int kPageCount = 9;

struct SharedPage {
    std::string_view caption;  // empty for page 2
    std::span<const ControlSpec> controls;
};

std::span<const SharedPage> shared_pages();

// Place of the window on the screen, of the tab control and of the content
// staging list on the window, at the window's first size.
inline constexpr Place kWindowPlace{50, 50, 1400, 513};
// The height the window opens at, where the screen has room for it.
inline constexpr int kOpeningHeight = 680;
// Room right of and below a page's controls, before the page scrolls.
inline constexpr int kPageMargin = 6;
inline constexpr Place kTabControlPlace{7, 7, 1381, 265};
inline constexpr Place kContentListPlace{7, 280, 1381, 194};

}  // namespace dede
