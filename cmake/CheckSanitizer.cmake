# cmake -DNM=nm -DFILE=executable -DSYMBOL=name -P CheckSanitizer.cmake
# Fails when FILE names no symbol beginning with SYMBOL.
execute_process(COMMAND ${NM} ${FILE} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} ${FILE} failed")
endif()
string(FIND "${symbols}" " ${SYMBOL}" found)
if(found EQUAL -1)
  file(REMOVE ${FILE})
  message(FATAL_ERROR "${FILE} has no ${SYMBOL}*: the sanitizer is missing")
endif()
