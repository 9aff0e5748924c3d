# Writes a text file into a C++ source as one string constant, at build time:
#   cmake -DINPUT=FILE -DOUTPUT=FILE.inc -DNAME=Identifier -P EmbedText.cmake
# The text is kept byte for byte in a raw string literal; a text that holds the literal's closing
# sequence is refused. The output is rewritten only when it changes.
cmake_minimum_required(VERSION 3.25)
foreach(var INPUT OUTPUT NAME)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedText.cmake needs -D${var}=...")
  endif()
endforeach()
file(READ "${INPUT}" Text)
set(Close ")qvtext\"")
string(FIND "${Text}" "${Close}" Found)
if(NOT Found EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds ${Close}, which would end the string literal early")
endif()
file(RELATIVE_PATH Source "${CMAKE_CURRENT_LIST_DIR}/.." "${INPUT}")
file(WRITE "${OUTPUT}.new"
  "// Made at build time from ${Source} by app/EmbedText.cmake: edit that file.\n"
  "inline constexpr std::string_view ${NAME} = R\"qvtext(${Text}${Close};\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
