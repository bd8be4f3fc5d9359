# The usual hardening of a Linux executable, as Debian builds its packages
# (lintian looks for each in the package's binary):
# - position-independent code, so that the loader places it at random;
# - a stack guard in every function with an array or an address taken;
# - the relocation tables read-only once every symbol is bound, at start;
# - in the Release build, the fortified forms of the C library's string
#   and memory functions. They need optimisation and mislead the
#   sanitizers, which have no checks of their own for those forms, so the
#   Asan and Ubsan builds and the fuzz build (RelWithDebInfo) go without.
# The Windows build has none of these: they are ELF and glibc features.
if(WIN32)
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong
                    $<$<CONFIG:Release>:-D_FORTIFY_SOURCE=2>)
add_link_options(-Wl,-z,relro,-z,now)
