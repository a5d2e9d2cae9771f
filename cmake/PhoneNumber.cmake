# Debian's libphonenumber ships neither a CMake config nor a .pc file; this
# makes the imported target ql::phonenumber once. Its headers pull in
# protobuf and abseil, so only .cpp files include them.
if(NOT TARGET ql::phonenumber)
  find_path(QL_PHONENUMBER_INCLUDE_DIR phonenumbers/phonenumberutil.h REQUIRED)
  find_library(QL_PHONENUMBER_LIBRARY phonenumber REQUIRED)
  find_library(QL_PROTOBUF_LIBRARY protobuf REQUIRED)
  add_library(ql::phonenumber UNKNOWN IMPORTED GLOBAL)
  set_target_properties(ql::phonenumber PROPERTIES
    IMPORTED_LOCATION ${QL_PHONENUMBER_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${QL_PHONENUMBER_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES ${QL_PROTOBUF_LIBRARY})
endif()
