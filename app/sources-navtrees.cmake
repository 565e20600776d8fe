# The navigator's two trees and the second tab container in the running
# program: screen pictures with ImageMagick, the state files with xmllint.
sonvera_program_test(app_navtrees_program_tests AppProgram.NavigatorTreesAndTheSecondTabContainer 600
  tests/NavigatorTreesProgramTest.cpp)
