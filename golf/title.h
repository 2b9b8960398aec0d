#pragma once
// The title page: a ball rebounding in its lane until a key is pressed.

namespace golf {

void show_title();

}  // namespace golf
