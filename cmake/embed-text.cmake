# cmake -DINPUT=FILE -DOUTPUT=FILE -P embed-text.cmake: FILE as a C++ raw
# string literal (its text must not hold the delimiter's closing).
file(READ ${INPUT} content)
file(WRITE ${OUTPUT} "R\"glintbox_text(${content})glintbox_text\"\n")
