# cmake -DGROFF=... -DSOURCE=x.ms -DMACROS=dir -DOUTPUT=x.pdf -DPICTURES=dir -DSTAMP=file -DVERSION=1.2.2
#       -P make_manual.cmake
# UTF-8 source (-k), pic drawings (-p), ms and the pdf macros of gropdf, A4. The pictures
# are read from PICTURES (the working folder) when the stamp says they were drawn.
set(pictures 0)
if(EXISTS ${STAMP})
  file(READ ${STAMP} stamp)
  string(STRIP "${stamp}" pictures)
endif()
if(NOT pictures)
  set(pictures 0)
endif()
if(NOT IS_DIRECTORY ${PICTURES})
  set(PICTURES ${MACROS})
  set(pictures 0)
endif()
execute_process(COMMAND ${GROFF} -k -p -ms -mpdf -M${MACROS} -mhalvern -rPICTURES=${pictures} -dVERSION=${VERSION} -Tpdf
                        -dpaper=a4 -P-pa4 ${SOURCE}
                WORKING_DIRECTORY ${PICTURES}
                OUTPUT_FILE ${OUTPUT}.part
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR errors)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "groff failed on ${SOURCE} (${result}):\n${errors}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
