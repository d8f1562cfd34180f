# The functions the program runs from its start to its first frame (and on to a quit) are linked
# next to each other, in the order src/window/app/startup.order lists them. The kernel maps a
# program's code in blocks around each page it touches, so start-up code spread over the whole
# program maps nearly all of it; linked together, the first frame maps a few blocks. The list is
# made by bench/startup-order.sh; a function it does not name is linked after the listed ones, so
# a stale list costs memory, never correctness. It needs lld; without it the program links as usual.
option(HALVORIX_STARTUP_ORDER "Link the start-up's functions next to each other (needs lld)" ON)
set(HALVORIX_STARTUP_ORDER_FILE ${PROJECT_SOURCE_DIR}/src/window/app/startup.order)
set(HALVORIX_STARTUP_ORDER_ACTIVE OFF)
if(HALVORIX_STARTUP_ORDER AND NOT HALVORIX_SANITIZE)
  find_program(HALVORIX_LLD NAMES ld.lld)
  if(HALVORIX_LLD)
    # One section per function, so the linker can place each one.
    add_compile_options(-ffunction-sections)
    set(HALVORIX_STARTUP_ORDER_ACTIVE ON)
  else()
    message(STATUS "lld not found: the program's start-up functions are not linked together")
  endif()
endif()

function(halvorix_link_in_startup_order target)
  if(HALVORIX_STARTUP_ORDER_ACTIVE)
    target_link_options(${target} PRIVATE -fuse-ld=lld
      LINKER:--symbol-ordering-file=${HALVORIX_STARTUP_ORDER_FILE} LINKER:--no-warn-symbol-ordering)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${HALVORIX_STARTUP_ORDER_FILE})
  endif()
endfunction()
