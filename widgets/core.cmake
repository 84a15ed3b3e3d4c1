# widgets_core: application object, busy window, form, edit box, label, glow button and message
# boxes, and Qt's own texts in German.
add_library(widgets_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/busy_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/label.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_metrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adv_glow_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glow_button_painter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_german.cpp
)
set_target_properties(widgets_core PROPERTIES AUTOMOC ON)
target_include_directories(widgets_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# Exception and EAbort come from the data-set layer.
target_link_libraries(widgets_core PUBLIC Qt6::Widgets dataset)
