# The link check against small trees: each case writes README.md and docs/a.md into a
# folder of its own, runs the check and compares its verdict and the links it names.
#   cmake -DCHECK=cmake/CheckDocLinks.cmake -DWORK=<scratch folder> -P CheckDocLinksTest.cmake
cmake_minimum_required(VERSION 3.25)

# docs/a.md in every case: headings with code, punctuation, a repeat, and a "#" line
# inside a fence that makes no anchor.
set(page_a [=[
# Page A
## `vantor-demo view` (the window)
## Twice
## Twice
Back to [the start](../README.md) and [here](#page-a).
```cpp
# fenced
```
]=])

# Each case: name, README.md text (it must link docs/a.md), expected result (pass, or the links the report
# must name, separated by "|").
set(cases
  good "[a](docs/a.md) [b](docs/a.md#vantor-demo-view-the-window) [c](docs/a.md#twice-1) ![d](docs/a.md) [e](https://example.org/x#y) `[f](nowhere.md)` [g](docs) [h](#local)\n\n## Local\n"
       pass
  missing-file "[a](docs/nothere.md) [b](docs/a.md)"
       "README.md:1: docs/nothere.md: no such file"
  missing-anchor "[a](docs/a.md#nowhere)"
       "README.md:1: docs/a.md#nowhere: no heading makes the anchor #nowhere"
  third-repeat "[a](docs/a.md#twice-2)"
       "#twice-2"
  fenced-heading "[a](docs/a.md#fenced)"
       "docs/a.md#fenced: no heading"
  local-anchor "text\n[a](#no-such)"
       "README.md:2: #no-such: no heading"
  outside "[a](../outside.md)"
       "../outside.md: outside the tree"
  anchor-in-source "[a](docs/x.cpp#L3)"
       "docs/x.cpp#L3: an anchor into a file that is not Markdown"
  every-link-named "[a](docs/one.md)\n\n[b](docs/a.md#two)"
       "README.md:1: docs/one.md|README.md:3: docs/a.md#two"
  unlinked-page "Nothing but [an anchor](#x) here.\n\n# X"
       "docs/a.md: not linked from README.md"
)

set(failures "")
list(LENGTH cases n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR j "${i} + 1")
  math(EXPR k "${i} + 2")
  list(GET cases ${i} name)
  list(GET cases ${j} readme)
  list(GET cases ${k} expected)
  set(dir "${WORK}/${name}")
  file(REMOVE_RECURSE "${dir}")
  string(REPLACE "\\n" "\n" readme "${readme}")
  file(WRITE "${dir}/README.md" "${readme}\n")
  file(WRITE "${dir}/docs/a.md" "${page_a}")
  file(WRITE "${dir}/docs/x.cpp" "int x;\n")
  file(WRITE "${WORK}/outside.md" "# Outside\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${dir} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(APPEND out "${err}")
  if(expected STREQUAL "pass")
    if(NOT rc EQUAL 0)
      list(APPEND failures "${name}: refused a tree whose links resolve:\n${out}")
    endif()
  else()
    if(rc EQUAL 0)
      list(APPEND failures "${name}: passed a broken link:\n${out}")
    endif()
    string(REPLACE "|" ";" named "${expected}")
    foreach(text IN LISTS named)
      string(FIND "${out}" "${text}" at)
      if(at EQUAL -1)
        list(APPEND failures "${name}: the report does not name \"${text}\":\n${out}")
      endif()
    endforeach()
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" report)
  message(FATAL_ERROR "${report}")
endif()
