module jovix.test/pionpeer

go 1.19
