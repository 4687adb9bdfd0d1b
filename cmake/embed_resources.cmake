# Script mode: writes OUT, a C++ source that assembles the files FILES in
# under the names NAMES, for platform/posix/embedded_resources.h. The bytes
# are taken by the assembler (.incbin), so large files cost no compile time;
# each is followed by a zero byte that is not part of it. A file named twice
# is carried once.
string(REPLACE "|" ";" NAMES "${NAMES}")
string(REPLACE "|" ";" FILES "${FILES}")
set(body "// Generated at build time; do not edit.\n#include \"platform/posix/embedded_resources.h\"\n\n")
set(assembly "")
set(declarations "")
set(table "")
set(carried "")
foreach(name file IN ZIP_LISTS NAMES FILES)
  list(FIND carried "${file}" index)
  if(index EQUAL -1)
    list(LENGTH carried index)
    list(APPEND carried "${file}")
    # The assembler's string: backslashes and quotes escaped.
    string(REPLACE "\\" "\\\\" quoted "${file}")
    string(REPLACE "\"" "\\\"" quoted "${quoted}")
    string(APPEND assembly
      "  .globl launcher_resource_${index}_begin\n"
      "  .hidden launcher_resource_${index}_begin\n"
      "  .globl launcher_resource_${index}_end\n"
      "  .hidden launcher_resource_${index}_end\n"
      "  .balign 16\n"
      "launcher_resource_${index}_begin:\n"
      "  .incbin \"${quoted}\"\n"
      "launcher_resource_${index}_end:\n"
      "  .byte 0\n")
    string(APPEND declarations
      "extern \"C\" const unsigned char launcher_resource_${index}_begin[];\n"
      "extern \"C\" const unsigned char launcher_resource_${index}_end[];\n")
  endif()
  string(APPEND table
    "      {\"${name}\", launcher_resource_${index}_begin,\n"
    "       static_cast<std::size_t>(launcher_resource_${index}_end - launcher_resource_${index}_begin)},\n")
endforeach()
string(APPEND body
  "asm(R\"embedded(\n  .pushsection .rodata\n${assembly}  .popsection\n)embedded\");\n\n"
  "${declarations}\n"
  "namespace platform::posix {\n\n"
  "const std::vector<EmbeddedResource>& embeddedResources() {\n"
  "  static const std::vector<EmbeddedResource> table = {\n${table}  };\n"
  "  return table;\n}\n\n}  // namespace platform::posix\n")
file(WRITE ${OUT} "${body}")
