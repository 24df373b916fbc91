# Calendar dates for the release files, without the clock of the build.

# Days since 1970-01-01 of YYYY-MM-DD (days_from_civil in Howard Hinnant's
# "chrono-compatible low-level date algorithms"): years counted from March.
function(sucet_days_since_epoch date out_days)
  string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" matched "${date}")
  if(NOT matched)
    message(FATAL_ERROR "not a date of the form YYYY-MM-DD: ${date}")
  endif()
  set(year ${CMAKE_MATCH_1})
  math(EXPR month "1${CMAKE_MATCH_2} - 100")
  math(EXPR day "1${CMAKE_MATCH_3} - 100")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${out_days} ${days} PARENT_SCOPE)
endfunction()

# The date's midnight UTC as RFC 2822 writes it, as Debian's changelog does:
# "Mon, 21 Dec 2026 00:00:00 +0000".
function(sucet_rfc2822_date date out_text)
  sucet_days_since_epoch(${date} days)
  math(EXPR weekday "(${days} + 4) % 7") # 1970-01-01 was a Thursday
  set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
  list(GET weekday_names ${weekday} weekday_name)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" matched "${date}")
  math(EXPR month_index "1${CMAKE_MATCH_2} - 101")
  math(EXPR day "1${CMAKE_MATCH_3} - 100")
  set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET month_names ${month_index} month_name)
  set(${out_text} "${weekday_name}, ${day} ${month_name} ${CMAKE_MATCH_1} 00:00:00 +0000"
      PARENT_SCOPE)
endfunction()
