#pragma once
// The reader fixtures (support/reader_fixture.h) through the recording
// front end.
#include "support/headless_fixture.h"
#include "support/reader_fixture.h"

using ReaderFixture = ReaderFixtureOn<HeadlessFixture>;
using ConnectionFixture = ConnectionFixtureOn<HeadlessFixture>;
