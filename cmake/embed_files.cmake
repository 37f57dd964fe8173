# Compresses every file of the built interface with brotli and writes the
# assembler file that includes the compressed bytes (.incbin) and the C++
# table that names them. Run as: cmake -DDIST=... -DEXTRA=path=file;...
# -DOUT=... -DBROTLI=... -P embed_files.cmake
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE files RELATIVE "${DIST}" "${DIST}/*")
list(SORT files)
set(entries)
foreach(f IN LISTS files)
  list(APPEND entries "/${f}=${DIST}/${f}")
endforeach()
foreach(e IN LISTS EXTRA)
  list(APPEND entries "${e}")
endforeach()

file(REMOVE_RECURSE "${OUT}/br")
file(MAKE_DIRECTORY "${OUT}/br")
set(asm ".section .rodata\n")
set(decls "")
set(rows "")
set(index 0)
set(total 0)
foreach(e IN LISTS entries)
  string(FIND "${e}" "=" eq)
  string(SUBSTRING "${e}" 0 ${eq} url)
  math(EXPR from "${eq} + 1")
  string(SUBSTRING "${e}" ${from} -1 src)
  set(br "${OUT}/br/${index}.br")
  execute_process(COMMAND "${BROTLI}" -q 11 -f -o "${br}" "${src}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brotli failed on ${src}")
  endif()
  file(SIZE "${src}" raw_size)
  file(SIZE "${br}" br_size)
  math(EXPR total "${total} + ${br_size}")
  string(APPEND asm ".balign 16\n.global kesto_embedded_${index}\nkesto_embedded_${index}:\n.incbin \"${br}\"\n")
  string(APPEND decls "extern \"C\" const unsigned char kesto_embedded_${index}[];\n")
  string(APPEND rows "    {\"${url}\", kesto_embedded_${index}, ${br_size}u, ${raw_size}u},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND asm ".section .note.GNU-stack,\"\",@progbits\n")

# Both are rewritten on every run (the step runs only when the interface was
# rebuilt): the assembler file must be reassembled whenever the bytes it
# includes change, even when its own text does not.
file(WRITE "${OUT}/embedded_files.S" "${asm}")
file(WRITE "${OUT}/embedded_files.cpp"
"// Generated at build time from the built interface; do not edit.\n"
"#include \"app/embedded_files.h\"\n\n"
"${decls}\n"
"namespace kesto {\n\n"
"namespace {\n"
"constexpr EmbeddedFile kFiles[] = {\n${rows}};\n"
"}  // namespace\n\n"
"std::span<const EmbeddedFile> embedded_files() { return kFiles; }\n\n"
"}  // namespace kesto\n")
message(STATUS "Interface: ${index} files, ${total} bytes compressed")
