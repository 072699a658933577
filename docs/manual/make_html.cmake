# cmake -DGROFF=... -DSOURCE=x.ms -DMACROS=dir -DOUTPUT=x.html -DVERSION=1.2.2 -P make_html.cmake
# The HTML copy of a manual, set from the same source: an anchor per topic (the .TOPIC
# macro), no pictures. The pic drawings are left out, since grohtml would need ghostscript
# and netpbm to turn them into images.
file(READ ${SOURCE} text)
cmake_policy(SET CMP0130 NEW)
set(start 0)
while(NOT start EQUAL -1)
  string(FIND "${text}" "\n.PS\n" start)
  if(start EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${text}" ${start} -1 rest)
  string(FIND "${rest}" "\n.PE\n" length)
  if(length EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${text}" 0 ${start} before)
  math(EXPR after "${start} + ${length} + 4")
  string(SUBSTRING "${text}" ${after} -1 tail)
  set(text "${before}${tail}")
endwhile()
get_filename_component(name ${OUTPUT} NAME_WE)
get_filename_component(folder ${OUTPUT} DIRECTORY)
set(work ${folder}/${name}.ms)
file(WRITE ${work} "${text}")
execute_process(COMMAND ${GROFF} -k -ms -mpdf -M${MACROS} -mhalvern -rPICTURES=0 -dVERSION=${VERSION} -Thtml
                        -P-r -P-l ${work}
                WORKING_DIRECTORY ${folder}
                OUTPUT_FILE ${OUTPUT}.part
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
file(REMOVE ${work})
if(NOT result EQUAL 0 OR errors)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "groff failed on ${SOURCE} (${result}):\n${errors}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
