# widgets_dialog: the directory dialog component (TJvSelectDirectory) and its classic dialog.
add_library(widgets_dialog STATIC
  ${CMAKE_CURRENT_LIST_DIR}/jv_select_directory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/select_directory_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/select_directory_dialog_listing.cpp
)
set_target_properties(widgets_dialog PROPERTIES AUTOMOC ON)
target_include_directories(widgets_dialog PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# MessageDlg and the application's title come from widgets_core; Exception from the data-set layer.
target_link_libraries(widgets_dialog PUBLIC Qt6::Widgets widgets_core dataset)
