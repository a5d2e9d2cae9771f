# Copies each schema of SCHEMAS from IN to OUT with every namespace moved
# under qlbench, for a second flatc run whose types must not collide with
# the client's.
foreach(schema IN LISTS SCHEMAS)
  file(READ ${IN}/${schema}.fbs text)
  string(REGEX REPLACE "namespace fbs([.;])" "namespace qlbench.fbs\\1" text "${text}")
  string(REGEX REPLACE "([^A-Za-z0-9_.\"])fbs\\." "\\1qlbench.fbs." text "${text}")
  file(WRITE ${OUT}/${schema}.fbs "${text}")
endforeach()
