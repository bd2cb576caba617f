// A suite run against both programs, ruvedi-host and the stub, the latter for
// each machine (see ProgramKind): its fixture derives from
// ::testing::TestWithParam<ProgramKind>, and
//   INSTANTIATE_TEST_SUITE_P(BothPrograms, Suite, kBothPrograms, program_kind_name);
// names its runs Suite.Test/Host, Suite.Test/Stub and Suite.Test/StubAarch64
// (the other machine's stub, under qemu-user).
#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/test_support.h"

namespace ruvedi::test {

inline const auto kBothPrograms = ::testing::Values(ProgramKind::Host, ProgramKind::Stub, ProgramKind::CrossStub);
// The same and the Windows stub under wine (Suite.Test/StubWindows), for the
// suites whose cases hold on Windows too, or say where they do not.
inline const auto kEveryProgram =
    ::testing::Values(ProgramKind::Host, ProgramKind::Stub, ProgramKind::CrossStub, ProgramKind::WindowsStub);

// How gtest shows the parameter (ctest lists it beside each test's name).
inline void PrintTo(ProgramKind kind, std::ostream* out) { *out << kind_name(kind); }

inline std::string program_kind_name(const ::testing::TestParamInfo<ProgramKind>& info) {
  return kind_name(info.param);
}

}  // namespace ruvedi::test
