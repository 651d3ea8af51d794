# Precompiled headers: the Qt, QCoro, JSON and standard headers nearly every unit includes, parsed
# once per target instead of once per unit. kestro_precompile_headers(<target> [TESTS]) adds them;
# TESTS adds GoogleTest and GoogleMock and shares one precompiled header among all test targets.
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
  else()
    target_precompile_headers(${target} PRIVATE ${KESTRO_PCH_HEADERS})
  endif()
endfunction()
