# The checker's core: a hole's text and header checked, the hole loaded with the game's loader
# and searched and studied. No file handling beyond reading one hole file, no pictures written.
add_library(hole_check_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/hole_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hole_check_player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hole_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hole_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hole_strokes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hole_text.cpp)
target_include_directories(hole_check_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hole_check_core PUBLIC golf_game platform_headless PRIVATE project_warnings)
