# Unpacks the zip package into a folder of its own, emptied first:
#   cmake -DZIP=Dice-1.0.0-win32.zip -DINTO=unzipped -P Unzip.cmake
file(REMOVE_RECURSE ${INTO})
file(MAKE_DIRECTORY ${INTO})
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${INTO})
