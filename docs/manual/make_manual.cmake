# cmake -DGROFF=... -DSOURCE=x.ms -DMACROS=dir -DOUTPUT=x.pdf -P make_manual.cmake
# UTF-8 source (-k), pic drawings (-p), ms and the pdf macros of gropdf, A4.
execute_process(COMMAND ${GROFF} -k -p -ms -mpdf -M${MACROS} -mhalvern -Tpdf -dpaper=a4 -P-pa4 ${SOURCE}
                OUTPUT_FILE ${OUTPUT}.part
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR errors)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "groff failed on ${SOURCE} (${result}):\n${errors}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
