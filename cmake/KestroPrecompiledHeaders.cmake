# Precompiled headers: the Qt, QCoro, JSON and standard headers nearly every unit includes, parsed
# once instead of once per unit. kestro_precompile_headers(<target> [TESTS]) adds them: the layer
# libraries share kestro_core's precompiled header, and the test targets share one that adds
# GoogleTest and GoogleMock (all of them build with the same flags, as sharing needs).
set(KESTRO_PCH_HEADERS
  <algorithm> <chrono> <functional> <map> <memory> <optional> <utility> <variant> <vector>
  <QByteArray> <QHash> <QList> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer>
  <QUrl> <QVariant> <QVariantMap> <QCoroTask> <nlohmann/json.hpp>)

function(kestro_precompile_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "TESTS" "" "")
  if(arg_TESTS)
    if(TARGET kestro_test_support AND NOT target STREQUAL "kestro_test_support")
      target_precompile_headers(${target} REUSE_FROM kestro_test_support)
    else()
      target_precompile_headers(${target} PRIVATE ${KESTRO_PCH_HEADERS} <gtest/gtest.h>
        <gmock/gmock.h>)
    endif()
  elseif(TARGET kestro_core AND NOT target STREQUAL "kestro_core")
    target_precompile_headers(${target} REUSE_FROM kestro_core)
  else()
    target_precompile_headers(${target} PRIVATE ${KESTRO_PCH_HEADERS})
  endif()
endfunction()
