if(TARGET desktop)
  corvane_test(tst_desktop SOURCES tst_desktop.cpp LIBS desktop Qt6::DBus TIMEOUT 120)
endif()
