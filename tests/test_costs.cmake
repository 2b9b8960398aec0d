# Read by ctest after the test programs' own lists: the hole checker's long tests are started
# first, so that a run on few cores does not end waiting on one of them alone. The costs are
# seconds on two cores in the plain build, roughly; only their order matters.
set_tests_properties(
  "GolfHoles.EveryShippedHoleIsHoledWithinParAndFairForAPerson" PROPERTIES COST 60)
set_tests_properties(
  "GolfHoles.StrokesThatBoxTheBallInAreReportedAndFailAHoleWhereAGoodPlayerPlaysThem"
  "HoleCheckCommand.TheAtlasHasOneLabelledPictureOfEachHoleChecked" PROPERTIES COST 10)
set_tests_properties(
  "GolfHoles.StrokesThatOpenTheCourseAndPlacesThatLoseTheCupAreFaults" PROPERTIES COST 4)
