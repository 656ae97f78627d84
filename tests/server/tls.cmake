# Encrypted connections against the real server: handshake, pinning, peers of the other wire.
dozuv_test(tst_tls LINKS virud_core SOURCES tst_tls.cpp)
add_dependencies(tst_tls virud-server)
