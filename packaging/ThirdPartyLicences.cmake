# The licences of the libraries the programs carry or load from other
# projects, one text file per library in licencje/ of the build folder, for
# the Windows zip and installer and for the Debian package alike (included by
# packaging/CMakeLists.txt).
#
# Each file is the library's Debian copyright file as this machine's
# packages hold it (the Windows build's libraries are built from the same
# Debian sources), followed by the full text of every licence it names only
# by its place in /usr/share/common-licenses: a Windows machine has no such
# folder, and a Debian one may lose it to a minimal install.
#
#   harvoln_third_party_licences(OUT_DIR FILE_NAME DEBIAN_PACKAGE TITLE ...)
#     writes OUT_DIR/FILE_NAME.txt for each group of three; fails, naming
#     the package to install, when a copyright file is missing.

set(HARVOLN_COMMON_LICENCES /usr/share/common-licenses CACHE PATH "Debian's folder of common licence texts")

function(harvoln_third_party_licences out_dir)
  set(entries ${ARGN})
  list(LENGTH entries count)
  math(EXPR remainder "${count} % 3")
  if(count EQUAL 0 OR NOT remainder EQUAL 0)
    message(FATAL_ERROR "harvoln_third_party_licences: FILE_NAME DEBIAN_PACKAGE TITLE, in threes")
  endif()
  file(MAKE_DIRECTORY ${out_dir})
  while(entries)
    list(POP_FRONT entries name package title)
    set(copyright /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${copyright})
      message(FATAL_ERROR "${copyright} not found: the licence of ${title} comes from it "
                          "(apt-get install ${package})")
    endif()
    file(READ ${copyright} text)
    set(content "${title}\n\nPrawa autorskie i licencje, z pakietu Debiana ${package} (${copyright}):\n\n${text}")
    # The licences it names by their Debian path ("/usr/share/common-licenses/GPL-2'",
    # "...GPL-2.", "...GPL" for the latest GPL), each once, in the order named.
    string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" named "${text}")
    list(REMOVE_DUPLICATES named)
    set(appended)
    foreach(path IN LISTS named)
      string(REPLACE "/usr/share/common-licenses/" "" licence "${path}")
      set(full ${HARVOLN_COMMON_LICENCES}/${licence})
      if(NOT EXISTS ${full})
        message(FATAL_ERROR "${copyright} names ${path}, which is not on this machine (apt-get install base-files)")
      endif()
      # GPL is GPL-3 there: one text once.
      file(REAL_PATH ${full} real)
      if(real IN_LIST appended)
        continue()
      endif()
      list(APPEND appended ${real})
      get_filename_component(licence ${real} NAME)
      file(READ ${full} licence_text)
      string(APPEND content "\n\n======== Pełny tekst licencji ${licence} (w Debianie: ${path}) ========\n\n"
                            "${licence_text}")
    endforeach()
    # Written only when changed, so that a new configure rebuilds nothing.
    set(out ${out_dir}/${name}.txt)
    set(old "")
    if(EXISTS ${out})
      file(READ ${out} old)
    endif()
    if(NOT old STREQUAL content)
      file(WRITE ${out} "${content}")
    endif()
  endwhile()
endfunction()
