# Turns the numbered migration files into one C++ source, so the server carries its schema.
file(GLOB files "${SCHEMA_DIR}/*.sql")
list(SORT files)
set(body "")
foreach(f ${files})
  get_filename_component(name ${f} NAME)
  string(REGEX MATCH "^[0-9]+" num ${name})
  # "020" would be an octal literal in C++; the number is written in decimal.
  math(EXPR num "${num}")
  file(READ ${f} sql)
  string(APPEND body "    {${num}, \"${name}\", R\"__SQL__(${sql})__SQL__\"},\n")
endforeach()
file(WRITE ${OUT}.tmp "#include \"server/store/migrate.h\"\nnamespace store {\nconst std::vector<Migration>& migrations() {\n  static const std::vector<Migration> m = {\n${body}  };\n  return m;\n}\n}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.tmp ${OUT})
