# widgets_grid: TDBGrid, the data grid over a data source, with its model, cell editor and
# indicator column.
add_library(widgets_grid STATIC
  ${CMAKE_CURRENT_LIST_DIR}/db_grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_grid_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_grid_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_grid_delegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_grid_indicator.cpp
)
set_target_properties(widgets_grid PROPERTIES AUTOMOC ON)
target_include_directories(widgets_grid PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(widgets_grid PUBLIC Qt6::Widgets dataset widgets_core)
