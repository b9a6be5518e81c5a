# Fails when a source file under any of ROOTS runs an event loop of its own or blocks the UI thread
# on a person: a modal exec(), a QEventLoop, processEvents, the static dialogs of QFileDialog,
# QMessageBox, QInputDialog and QColorDialog. A device result, a timer or a bus call reaching such a
# place would wait for somebody to answer while everything else piled up; questions and dialogs are
# shown with open() and answered through a callback instead. Only the application's own event loop
# (the one exec() in each program's main) is allowed, named by ALLOWED as "file:line text".
# Usage: cmake -DROOTS="dir;dir" -DALLOWED="file;file" -P nested_event_loops.cmake
cmake_policy(SET CMP0057 NEW)
set(loop "(exec[ \t]*\\(|QEventLoop|processEvents|getOpenFileName|getSaveFileName|getExistingDirectory|QMessageBox|QInputDialog|QColorDialog)")
set(application_loop "return app\\.exec\\(\\)|= app\\.exec\\(\\)")

set(found "")
foreach(root IN LISTS ROOTS)
  file(GLOB_RECURSE sources "${root}/*.cpp" "${root}/*.h")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "${loop}")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      if(source IN_LIST ALLOWED AND line MATCHES "${application_loop}")
        continue()
      endif()
      string(APPEND found "\n  ${source}: ${line}")
    endforeach()
  endforeach()
endforeach()

if(found)
  message(FATAL_ERROR "event loops of their own outside the programs' main loop:${found}")
endif()
