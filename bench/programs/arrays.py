a = [0] * 1001
s = 0
for j in range(1, 10001):
    for i in range(1, 1001):
        a[i] = i + j
    for i in range(1, 1001):
        s = s + a[i]
print(s)
