# Draws the manuals' pictures with the program's own views (tools/manualpics) and wraps each
# into a PDF for gropdf. Without them the manuals are set without pictures: a warning, and
# the stamp file says so.
# cmake -DTOOL=manualpics.exe [-DEMULATOR=wine-exec -DWINEPREFIX=dir] -DPYTHON=python3
#       -DCONVERTER=bmp2pdf.py -DFOLDER=dir -DSTAMP=file -P make_pictures.cmake
set(ok TRUE)
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
if(EMULATOR)
  # Under Wine the folder is a Windows path; the wineserver that the run started is waited
  # for, so that the tests later find the prefix free.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${WINEPREFIX} ${EMULATOR} ${TOOL} "Z:${FOLDER}"
                  RESULT_VARIABLE result ERROR_VARIABLE errors)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${WINEPREFIX} wineserver -w)
else()
  file(TO_NATIVE_PATH ${FOLDER} native)
  execute_process(COMMAND ${TOOL} ${native} RESULT_VARIABLE result ERROR_VARIABLE errors)
endif()
if(NOT result EQUAL 0)
  set(ok FALSE)
endif()
foreach(lang en de)
  foreach(name geocaching satellites)
    set(bmp ${FOLDER}/${lang}/${name}.bmp)
    if(ok AND EXISTS ${bmp})
      execute_process(COMMAND ${PYTHON} ${CONVERTER} ${bmp} ${FOLDER}/${lang}/${name}.pdf RESULT_VARIABLE r)
      if(NOT r EQUAL 0)
        set(ok FALSE)
      endif()
    else()
      set(ok FALSE)
    endif()
  endforeach()
endforeach()
if(ok)
  file(WRITE ${STAMP} "1\n")
else()
  message(WARNING "The manuals' pictures could not be drawn (${result}): ${errors}")
  file(WRITE ${STAMP} "0\n")
endif()
