// The character a terminal cell shows for a device character.
#pragma once

namespace dev::term {

// The character itself when the locale can show it in exactly one column;
// a control character its visible stand-in; anything else "?". A wide or
// combining character would shift the cells after it, so it is not drawn.
wchar_t Displayable(char32_t ch);

}  // namespace dev::term
