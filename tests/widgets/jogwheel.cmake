# Tests of the jog wheel: the tick-driven model and the widget around it.
veltrano_add_test(tst_jogwheelmodel
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_jogwheelmodel.cpp
    LIBS veltrano_widgets
    TIMEOUT 60
    LABELS widgets)

veltrano_add_test(tst_jogwheel
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_jogwheel.cpp
    LIBS veltrano_widgets veltrano_app veltrano_testsupport Qt6::Widgets
    TIMEOUT 60
    LABELS widgets gui)
